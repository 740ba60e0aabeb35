/*
 * Tests SettingsModel and FavoritesModel against a PluginRegistry built from JSON entry files,
 * which are written into a scratch directory of their own for each test function and data row.
 * makeRegistry writes the files, builds the registry and installs it as the global instance, and
 * the models read from that instance. Favourites are persisted in an MGConfItem under
 * FavoritesKey, and init clears that key and the user-modified flag so no stored state carries
 * from one test to the next. Every model is wrapped in a QAbstractItemModelTester, so an
 * inconsistent index or change signal fails the test on its own. Rescans through EntryFixture and
 * direct removeChild calls check that rows follow the registry as it changes.
 */
#include "entryfixture.h"
#include "favoritesmodel.h"
#include "messagecapture.h"
#include "mgconfitem.h"
#include "pluginregistry.h"
#include "settingsmodel.h"
#include "testenvironment.h"
#include "treeitem.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <memory>
#include <unistd.h>

namespace {

// Every FavoritesModel built by makeFavorites uses this key, and stored() and store() read and
// write the same key, so tests can both inspect and provision the persisted list.
const QString FavoritesKey = QStringLiteral("/apps/korvo-settings-test/favorites");
// Key for the user-modified flag; only userModified() hands it to a model, and init unsets it
// before each test.
const QString UserModifiedKey = QStringLiteral("/apps/korvo-settings-test/favorites_user");

// Sections s/a and s/b (b first by order), with their items; s/b's items in a file of their own.
const QByteArray SectionEntries = "{\"entries\": ["
                                  "{\"path\": \"s\", \"title\": \"S\"},"
                                  "{\"path\": \"s/a\", \"title\": \"A\", \"order\": 2},"
                                  "{\"path\": \"s/b\", \"title\": \"B\", \"order\": 1},"
                                  "{\"path\": \"s/a/x\", \"title\": \"X\"}]}";
// Kept in a file of its own so a test can delete it and rescan, dropping Y and Z while s/b itself,
// declared in SectionEntries, remains.
const QByteArray SectionBEntries = "{\"entries\": ["
                                   "{\"path\": \"s/b/y\", \"title\": \"Y\"},"
                                   "{\"path\": \"s/b/z\", \"title\": \"Z\", \"order\": 5}]}";

// One entry of each kind below "f", and an application entry.
const QByteArray KindEntries = "{\"entries\": ["
    "{\"path\": \"f\", \"type\": \"page\", \"title\": \"F\"},"
    "{\"path\": \"f/switch\", \"type\": \"bool\", \"title\": \"Switch\", \"order\": 1},"
    "{\"path\": \"f/switch2\", \"type\": \"bool\", \"title\": \"Switch2\", \"order\": 2},"
    "{\"path\": \"f/section\", \"title\": \"Section\", \"order\": 3},"
    "{\"path\": \"f/page\", \"type\": \"page\", \"title\": \"Page\", \"order\": 4},"
    "{\"path\": \"f/hidden_page\", \"type\": \"page\", \"title\": \"HiddenPage\", \"order\": 5, \"params\": {\"allow_favorite\": false}},"
    "{\"path\": \"f/slider\", \"type\": \"integer\", \"title\": \"Slider\", \"order\": 6},"
    "{\"path\": \"f/choice\", \"type\": \"enum\", \"title\": \"Choice\", \"order\": 7},"
    "{\"path\": \"f/grid\", \"type\": \"my_custom\", \"title\": \"Grid\", \"order\": 8, \"params\": {\"type\": \"grid\"}},"
    "{\"path\": \"f/full_grid\", \"type\": \"custom\", \"title\": \"FullGrid\", \"order\": 9, \"params\": {\"type\": \"grid\", \"simpleGrid\": false}},"
    "{\"path\": \"f/list\", \"type\": \"custom_list\", \"title\": \"List\", \"order\": 10, \"params\": {\"type\": \"list\"}},"
    "{\"path\": \"f/action\", \"type\": \"action\", \"title\": \"Action\", \"order\": 11, \"params\": {\"remote-service\": \"org.example.none\"}},"
    "{\"path\": \"applications/app.desktop\", \"type\": \"page\", \"title\": \"App\"}]}";

// Reads column 0 of each top-level row under role Qt::UserRole + 1 as a QObject pointer and casts
// it to TreeItem; a row without a TreeItem shows as "<null>", so a missing object fails the
// comparison instead of crashing.
QStringList titles(const QAbstractItemModel &model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row) {
        auto *item = qobject_cast<TreeItem *>(model.index(row, 0).data(Qt::UserRole + 1).value<QObject *>());
        result.append(item ? item->title() : QStringLiteral("<null>"));
    }
    return result;
}

// Reads back the list persisted under FavoritesKey so tests can check what a model wrote.
QStringList stored()
{
    return MGConfItem(FavoritesKey).value().toStringList();
}

void store(const QStringList &favorites)
{
    MGConfItem item(FavoritesKey);
    // An empty list is written as an invalid QVariant, not as an empty list, which is how init
    // resets the key.
    item.set(favorites.isEmpty() ? QVariant() : QVariant(favorites));
}

} // namespace

// QtTest runs each private slot as a test, calls init before and cleanup after each one, and takes
// the rows for a slot from the _data slot of the same name.
class TestSettingsModels : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void settingsRows_data();
    void settingsRows();
    void settingsFollowsRegistry();
    void settingsLookups();

    void filter_data();
    void filter();
    void favoriteRows();
    void favoritesFollowRegistry();
    void editFavorites();
    void move_data();
    void move();
    void userModified();
    void triggerAction();

private:
    std::unique_ptr<PluginRegistry> makeRegistry(const QMap<QString, QByteArray> &files);
    std::unique_ptr<FavoritesModel> makeFavorites(const QStringList &filter, bool showPotential = false,
                                                  const QStringList &path = {});

    // Scratch directory for the running test function and data row; init sets it and makeRegistry
    // writes into it.
    QString m_directory;
    // Owns the registry installed as the global instance; cleanup destroys it only after the
    // instance is cleared.
    std::unique_ptr<PluginRegistry> m_registry;
};

void TestSettingsModels::init()
{
    // Function name plus data tag, so each data row gets its own directory and leaves no files
    // behind for the next.
    QString tag = QString::fromLatin1(QTest::currentTestFunction()) + QString::fromLatin1(QTest::currentDataTag());
    // Any character outside letters, digits, '_' and '-' becomes '_', e.g. "settingsRows" with tag
    // "children in their order" gives "settingsRowschildren_in_their_order".
    tag.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    m_directory = TestEnvironment::makeScratchDirectory(tag);
    // Clears the favourites so a list stored by an earlier test does not show up in this one.
    store({});
    MGConfItem(UserModifiedKey).unset();
}

void TestSettingsModels::cleanup()
{
    // The global instance is cleared first so no global pointer is left to a registry that is
    // being destroyed.
    PluginRegistry::setInstance(nullptr);
    m_registry.reset();
}

// Writes each name → contents pair into the scratch directory, then builds the registry over it
// and installs it as the global instance before returning, so models created afterwards find it;
// the caller keeps the registry alive by storing it in m_registry.
std::unique_ptr<PluginRegistry> TestSettingsModels::makeRegistry(const QMap<QString, QByteArray> &files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        EntryFixture::writeFile(m_directory, it.key(), it.value());
    auto registry = std::make_unique<PluginRegistry>(m_directory, QString());
    PluginRegistry::setInstance(registry.get());
    return registry;
}

std::unique_ptr<FavoritesModel> TestSettingsModels::makeFavorites(const QStringList &filter, bool showPotential,
                                                                  const QStringList &path)
{
    // The setters run between classBegin and componentComplete, as when QML creates the object
    // with these properties already given.
    auto model = std::make_unique<FavoritesModel>();
    model->classBegin();
    model->setKey(FavoritesKey);
    model->setFilter(filter);
    model->setShowPotential(showPotential);
    model->setPath(path);
    model->componentComplete();
    return model;
}

void TestSettingsModels::settingsRows_data()
{
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QStringList>("rows"); // title, depth role, category role

    // Rows read "title depth category": B (order 1) comes before A (order 2), both at depth 1
    // under category S.
    QTest::newRow("children in their order") << QStringList { "s" } << 1 << QStringList { "B 1 S", "A 1 S" };
    // At depth 2 the grandchildren are grouped under their child in the child's order, with the
    // child's title as category; within B, Z (order 5) comes before Y, which has no order.
    QTest::newRow("grandchildren grouped by child") << QStringList { "s" } << 2 << QStringList { "Z 2 B", "Y 2 B", "X 2 A" };
    // Depth 0 lists nothing, even though the path exists.
    QTest::newRow("depth 0 lists nothing") << QStringList { "s" } << 0 << QStringList();
    // A path that is not in the tree gives no rows rather than an error.
    QTest::newRow("missing path") << QStringList { "s", "nothing" } << 1 << QStringList();
    // The path can go below the first level; depth then counts from s/b, so Y and Z are at depth
    // 1.
    QTest::newRow("below a child") << QStringList { "s", "b" } << 1 << QStringList { "Z 1 B", "Y 1 B" };
}

void TestSettingsModels::settingsRows()
{
    QFETCH(QStringList, path);
    QFETCH(int, depth);
    QFETCH(QStringList, rows);

    m_registry = makeRegistry({ { "a.json", SectionEntries }, { "b.json", SectionBEntries } });
    SettingsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Path and depth are set after the spy is connected so that the first fill is counted.
    QCOMPARE(model.rowCount(), 0); // nothing before path or depth is set
    QSignalSpy countChanged(&model, &SettingsModel::countChanged);
    model.setPath(path);
    model.setDepth(depth);

    QStringList actual;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        actual.append(QStringLiteral("%1 %2 %3").arg(qobject_cast<TreeItem *>(model.objectAt(row))->title(),
                                                     index.data(SettingsModel::DepthRole).toString(),
                                                     index.data(SettingsModel::CategoryRole).toString()));
    }
    QCOMPARE(actual, rows);
    QCOMPARE(model.count(), rows.size());
    // For the empty cases the count stays 0 and countChanged must not fire; when rows appear it
    // must fire at least once.
    QCOMPARE(countChanged.isEmpty(), rows.isEmpty());
    // ObjectRole is exposed to QML under the name "object".
    QCOMPARE(model.roleNames().value(SettingsModel::ObjectRole), QByteArray("object"));
}

void TestSettingsModels::settingsFollowsRegistry()
{
    m_registry = makeRegistry({ { "a.json", SectionEntries }, { "b.json", SectionBEntries } });
    SettingsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setPath({ "s" });
    model.setDepth(2);
    QCOMPARE(titles(model), (QStringList { "Z", "Y", "X" }));
    QSignalSpy countChanged(&model, &SettingsModel::countChanged);
    QSignalSpy modelChanged(&model, &SettingsModel::modelChanged);

    // Deleting b.json and rescanning removes Y and Z, leaving only X at depth 2.
    QVERIFY(QFile::remove(m_directory + "/b.json"));
    EntryFixture::rescan(*m_registry);
    QCOMPARE(titles(model), QStringList { "X" });
    QVERIFY(!countChanged.isEmpty());
    QCOMPARE(model.count(), 1);

    EntryFixture::writeFile(m_directory, "b.json", SectionBEntries);
    EntryFixture::rescan(*m_registry);
    QCOMPARE(titles(model), (QStringList { "Z", "Y", "X" }));
    QCOMPARE(model.count(), 3);
    // Rescans update rows and count without emitting modelChanged.
    QCOMPARE(modelChanged.count(), 0);

    // An item deleted outside a rescan loses its row at once.
    TreeItem *b = m_registry->getItem({ "s", "b" });
    // Removing s/b from its parent directly, with no rescan, must still remove its grandchildren's
    // rows.
    b->parentItem()->removeChild(b);
    QCOMPARE(titles(model), QStringList { "X" });
    QCOMPARE(model.count(), 1);
}

void TestSettingsModels::settingsLookups()
{
    m_registry = makeRegistry({ { "a.json", SectionEntries } });
    SettingsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // objectForPath before a path is set warns and returns null.
    QTest::ignoreMessage(QtWarningMsg, "Cannot resolve object for a path without valid tree");
    QCOMPARE(model.objectForPath("a"), nullptr);
    model.setPath({ "s" });
    model.setDepth(1);
    // objectAt returns null on both sides of the valid range, at count() and at -1.
    QCOMPARE(model.objectAt(model.count()), nullptr);
    QCOMPARE(model.objectAt(-1), nullptr);
    // objectForPath resolves relative to the model's path: "a/x" under {"s"} finds s/a/x.
    QCOMPARE(model.objectForPath("a/x"), m_registry->getItem({ "s", "a", "x" }));
    QCOMPARE(model.objectForPath("a//x"), nullptr); // empty parts are kept here
    // The model has no DisplayRole data; rows are read through their object.
    QCOMPARE(model.index(0).data(Qt::DisplayRole), QVariant());
}

void TestSettingsModels::filter_data()
{
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<QStringList>("rows");

    // grid_favorites takes switches, sections, pages and grid custom items, including the one with
    // simpleGrid false.
    QTest::newRow("grid_favorites") << QStringList { "grid_favorites" }
                                    << QStringList { "Switch", "Switch2", "Section", "Page", "HiddenPage", "Grid", "FullGrid" };
    // list_favorites takes integer, enum and list custom items.
    QTest::newRow("list_favorites") << QStringList { "list_favorites" } << QStringList { "Slider", "Choice", "List" };
    // Only the grid item that does not set simpleGrid to false counts as simple.
    QTest::newRow("grid_favorites_simple") << QStringList { "grid_favorites_simple" } << QStringList { "Grid" };
    QTest::newRow("grid_favorites_page") << QStringList { "grid_favorites_page" } << QStringList { "Page" };
    QTest::newRow("action") << QStringList { "action" } << QStringList { "Action" };
    // Rows follow the order of the entries, not the order of the kinds in the filter.
    QTest::newRow("two kinds") << QStringList { "action", "list_favorites" } << QStringList { "Slider", "Choice", "List", "Action" };
    // An empty filter matches nothing.
    QTest::newRow("empty filter") << QStringList() << QStringList();
}

void TestSettingsModels::filter()
{
    QFETCH(QStringList, filter);
    QFETCH(QStringList, rows);

    m_registry = makeRegistry({ { "f.json", KindEntries } });
    // showPotential with path f lists every matching item under f, whether stored or not.
    auto model = makeFavorites(filter, true, { "f" });
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Every potential item in the order of the entries (all of rank 2 but the pages, which
    // follow them).
    QStringList expected = rows;
    // Moves pages to the end while keeping their relative order, e.g. the grid_favorites row
    // becomes Switch, Switch2, Section, Grid, FullGrid, Page, HiddenPage.
    for (const QString &page : { QStringLiteral("Page"), QStringLiteral("HiddenPage") }) {
        if (expected.removeOne(page))
            expected.append(page);
    }
    QCOMPARE(titles(*model), expected);

    // An unknown kind keeps the filter as it was.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Unknown favorites filter type:.*bogus"));
    model->setFilter({ "action", "bogus" });
    // The whole new filter is rejected, "action" included, and the rows stay the same.
    QCOMPARE(model->filter(), filter);
    QCOMPARE(titles(*model), expected);
}

void TestSettingsModels::favoriteRows()
{
    m_registry = makeRegistry({ { "f.json", KindEntries } });
    store({ "f/page", "applications/app.desktop", "f/switch", "f/slider", "f/switch", "f/missing", "f/switch2" });
    // No path is set, so the stored paths are full paths from the root.
    auto model = makeFavorites({ "grid_favorites" });
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Switches first, then pages, then applications; a path stored twice gives one row; the
    // integer entry is not a grid favourite.
    QCOMPARE(titles(*model), (QStringList { "Switch", "Switch2", "Page", "App" }));
    QCOMPARE(model->count(), 4);
    QCOMPARE(model->index(0).data(FavoritesModel::FavoriteRole), QVariant(true));
    QCOMPARE(model->index(0).data(Qt::UserRole + 10), QVariant(0));
    // indexOf finds rows by stored path: f/page lands at row 2, after the two switches.
    QCOMPARE(model->indexOf("f/page"), 2);
    // A stored path with no item has no row, so it gives -1.
    QCOMPARE(model->indexOf("f/missing"), -1);
    QCOMPARE(model->get(1).value("title"), QVariant("Switch2"));
    // get past the last row returns an empty map.
    QCOMPARE(model->get(4), QVariantMap());
    // isFavorite checks the stored list, so it is true even for a path that has no row.
    QVERIFY(model->isFavorite("f/missing"));

    // The potential items mark which are favourites.
    model->setShowPotential(true);
    // In potential mode FavoriteRole marks whether each listed item is stored: the section is not,
    // the switch is.
    QCOMPARE(model->index(model->indexOf("f/section")).data(FavoritesModel::FavoriteRole), QVariant(false));
    QCOMPARE(model->index(model->indexOf("f/switch")).data(FavoritesModel::FavoriteRole), QVariant(true));
}

void TestSettingsModels::favoritesFollowRegistry()
{
    // The model's root "f" comes from one file, the favourites from another: a rescan deletes
    // and rebuilds both.
    m_registry = makeRegistry({ { "a.json", "{\"entries\": [{\"path\": \"f\", \"type\": \"page\"}]}" },
                                { "b.json", "{\"entries\": [{\"path\": \"f/one\", \"type\": \"bool\", \"title\": \"One\"},"
                                            "{\"path\": \"f/two\", \"type\": \"bool\", \"title\": \"Two\"}]}" } });
    // With path {"f"} set, stored favourites are paths relative to f.
    store({ "one", "two" });
    auto model = makeFavorites({ "grid_favorites" }, false, { "f" });
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(titles(*model), (QStringList { "One", "Two" }));
    QSignalSpy countChanged(model.get(), &FavoritesModel::countChanged);

    QVERIFY(QFile::remove(m_directory + "/a.json"));
    QVERIFY(QFile::remove(m_directory + "/b.json"));
    EntryFixture::rescan(*m_registry);
    // Both the root f and its children are gone after the rescan, so the model is empty.
    QCOMPARE(titles(*model), QStringList());
    QVERIFY(!countChanged.isEmpty());
    QCOMPARE(stored(), (QStringList { "one", "two" })); // uninstalled favourites stay stored

    // Cleared so that the next check counts only the signals of the rebuild.
    countChanged.clear();
    EntryFixture::writeFile(m_directory, "a.json", "{\"entries\": [{\"path\": \"f\", \"type\": \"page\"}]}");
    EntryFixture::writeFile(m_directory, "b.json", "{\"entries\": [{\"path\": \"f/one\", \"type\": \"bool\", \"title\": \"One\"},"
                                                   "{\"path\": \"f/two\", \"type\": \"bool\", \"title\": \"Two\"}]}");
    EntryFixture::rescan(*m_registry);
    QCOMPARE(titles(*model), (QStringList { "One", "Two" }));
    // The rebuild that brings back both rows emits countChanged exactly once.
    QCOMPARE(countChanged.count(), 1);

    // Deleted outside a rescan: the row goes at once.
    TreeItem *one = m_registry->getItem({ "f", "one" });
    // Removing f/one directly removes its row with no rescan and emits one more countChanged.
    one->parentItem()->removeChild(one);
    QCOMPARE(titles(*model), QStringList { "Two" });
    QCOMPARE(countChanged.count(), 2);

    // Edits after the rebuild reach the new items.
    model->addFavorite("two");
    // addFavorite appends even when the path is already stored.
    QCOMPARE(stored(), (QStringList { "one", "two", "two" }));
    model->removeFavorite("two");
    // removeFavorite drops every copy of the path, leaving only "one".
    QCOMPARE(stored(), QStringList { "one" });
    // No rows are left: f/one was removed from the tree above and "two" is no longer stored.
    QCOMPARE(titles(*model), QStringList());
}

void TestSettingsModels::editFavorites()
{
    m_registry = makeRegistry({ { "f.json", KindEntries } });
    store({ "f/page" });
    auto model = makeFavorites({ "grid_favorites" });
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy countChanged(model.get(), &FavoritesModel::countChanged);

    // A switch added after a page goes before it.
    model->addFavorite("f/switch");
    // The stored list keeps the order of addition, while the rows are ordered by kind.
    QCOMPARE(stored(), (QStringList { "f/page", "f/switch" }));
    QCOMPARE(titles(*model), (QStringList { "Switch", "Page" }));
    QCOMPARE(countChanged.count(), 1);

    // A second add appends a duplicate to the stored list but adds no row.
    model->addFavorite("f/switch");
    QCOMPARE(stored(), (QStringList { "f/page", "f/switch", "f/switch" }));
    QCOMPARE(titles(*model), (QStringList { "Switch", "Page" }));

    // Removal takes every copy.
    model->removeFavorite("f/switch");
    QCOMPARE(stored(), QStringList { "f/page" });
    QCOMPARE(titles(*model), QStringList { "Page" });
    // Only two count changes: the duplicate add did not change the count.
    QCOMPARE(countChanged.count(), 2);

    // A path without a row stays stored.
    store({ "f/page", "f/slider" });
    // Outside potential mode, removing a path without a row leaves the stored list untouched.
    model->removeFavorite("f/slider");
    QCOMPARE(stored(), (QStringList { "f/page", "f/slider" }));

    // In showPotential mode the path goes from the stored list alone.
    model->setShowPotential(true);
    model->removeFavorite("f/slider");
    QCOMPARE(stored(), QStringList { "f/page" });
}

void TestSettingsModels::move_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("stored");

    const QStringList unchanged { "f/switch", "f/switch2", "f/section" };
    // Row 0 moves to row 2, and the stored list is rewritten in the new row order.
    QTest::newRow("down") << 0 << 2 << QStringList { "Switch2", "Section", "Switch" }
                          << QStringList { "f/switch2", "f/section", "f/switch" };
    QTest::newRow("up") << 2 << 0 << QStringList { "Section", "Switch", "Switch2" }
                        << QStringList { "f/section", "f/switch", "f/switch2" };
    // Moving a row to its own place, to a row past the end (3 of 3 rows), or from a negative row
    // changes nothing.
    QTest::newRow("in place") << 1 << 1 << QStringList { "Switch", "Switch2", "Section" } << unchanged;
    QTest::newRow("past the end") << 0 << 3 << QStringList { "Switch", "Switch2", "Section" } << unchanged;
    QTest::newRow("negative") << -1 << 0 << QStringList { "Switch", "Switch2", "Section" } << unchanged;
}

void TestSettingsModels::move()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, stored);

    m_registry = makeRegistry({ { "f.json", KindEntries } });
    store({ "f/switch", "f/switch2", "f/section" });
    auto model = makeFavorites({ "grid_favorites" });
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy moved(model.get(), &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    model->move(from, to);
    QCOMPARE(titles(*model), rows);
    // Qualified with :: because the fetched local named stored hides the helper function.
    QCOMPARE(::stored(), stored);
    const bool unchanged = stored == QStringList { "f/switch", "f/switch2", "f/section" };
    // rowsMoved fires only when the order actually changes, and a move never resets the model.
    QCOMPARE(moved.count(), unchanged ? 0 : 1);
    QCOMPARE(reset.count(), 0);
}

void TestSettingsModels::userModified()
{
    m_registry = makeRegistry({ { "f.json", KindEntries } });
    auto model = makeFavorites({ "grid_favorites" });
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy keyChanged(model.get(), &FavoritesModel::userModifiedKeyChanged);
    QSignalSpy modifiedChanged(model.get(), &FavoritesModel::userModifiedChanged);
    // The key starts empty, so setting an empty key emits nothing.
    model->setUserModifiedKey(QString());
    QCOMPARE(keyChanged.count(), 0);
    model->setUserModifiedKey(UserModifiedKey);
    QCOMPARE(keyChanged.count(), 1);
    QCOMPARE(model->userModified(), false);

    // The user's own edits change rows one by one.
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    // A user's edit sets the persisted flag and inserts a single row instead of resetting the
    // model.
    model->addFavorite("f/page");
    QCOMPARE(model->userModified(), true);
    QCOMPARE(MGConfItem(UserModifiedKey).value(), QVariant(true));
    QVERIFY(modifiedChanged.count() >= 2);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(reset.count(), 0);

    // A provisioned list replaces the rows at once when the user has not edited.
    MGConfItem(UserModifiedKey).set(false);
    store({ "f/switch", "f/page" });
    QCOMPARE(reset.count(), 1);
    QCOMPARE(titles(*model), (QStringList { "Switch", "Page" }));
}

void TestSettingsModels::triggerAction()
{
    m_registry = makeRegistry({ { "f.json", KindEntries } });
    store({ "f/switch", "f/action" });
    // "action" is in the filter so that the action item gets a row next to the switch.
    auto model = makeFavorites({ "grid_favorites", "action" });
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(titles(*model), (QStringList { "Switch", "Action" }));
    // Only rows 0 and 1 exist, so index 2 warns.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("invalid index 2$"));
    model->triggerAction(2);
    // Row 0 is the switch, which cannot be triggered.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("item at index 0 is not an action$"));
    model->triggerAction(0);
    // The action's service is not on the bus: the reader reports it later.
    MessageCapture messages;
    model->triggerAction(1);
    QTRY_VERIFY(messages.contains("Failed to send dbus call to: service=org.example.none"));
}

// QTEST_MAIN supplies main() with an application object and event loop, which the QTRY_ wait
// relies on.
QTEST_MAIN(TestSettingsModels)
#include "tst_settingsmodels.moc"
