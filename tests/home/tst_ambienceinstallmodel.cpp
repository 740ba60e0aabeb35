// The ambience install model over a list source, with installs announced by a stand-in store
// client on the session bus; every model is watched by QAbstractItemModelTester.
#include "ambienceinstallmodel.h"
#include "dbusmock.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QStandardItemModel>
#include <QtTest>

namespace {

// NameRole and HighlightRole follow on as UserRole + 41 and + 42.
enum SourceRole { UrlRole = Qt::UserRole + 40, NameRole, HighlightRole };

// The highlight colour is stored as a string. rolesAndColours passes one that cannot be parsed as
// a colour.
QStandardItem *ambience(const QString &name, const QString &colour = QStringLiteral("#ff0000"))
{
    auto *item = new QStandardItem(name); // the display role too, which the tester compares
    item->setData(QUrl::fromLocalFile("/ambiences/" + name + ".ambience"), UrlRole);
    item->setData(name, NameRole);
    item->setData(colour, HighlightRole);
    return item;
}

// With withUrl false, the items still carry url data, but the source names no "url" role.
QStandardItemModel *sourceOf(const QStringList &names, bool withUrl = true)
{
    auto *model = new QStandardItemModel;
    QHash<int, QByteArray> roles { { Qt::DisplayRole, "display" }, { NameRole, "displayName" },
                                   { HighlightRole, "highlightColor" } };
    if (withUrl)
        roles.insert(UrlRole, "url");
    model->setItemRoleNames(roles);
    for (const QString &name : names)
        model->appendRow(ambience(name));
    return model;
}

// The same path as the url of ambience() rows, so a signal for "new" ("/ambiences/new.ambience")
// matches a source row that is later inserted for "new".
QString pathOf(const QString &name)
{
    return "/ambiences/" + name + ".ambience";
}

QStringList namesOf(const AmbienceInstallModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        // A "*" marks rows whose InstallingRole is true, the placeholders: { "a", "new*" }.
        names.append(model.data(index, NameRole).toString()
                     + (model.data(index, AmbienceInstallModel::InstallingRole).toBool() ? "*" : ""));
    }
    return names;
}

} // namespace

class tst_AmbienceInstallModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void placeholderBecomesTheRealRow_data();
    void placeholderBecomesTheRealRow();
    void installSignalsThatAddNothing();
    void cancel();
    void followsResetLayoutAndDestruction();
    void rolesAndColours();
    void anySenderAndAnyCover_data();
    void anySenderAndAnyCover();

private:
    bool installing(const QString &name, const QString &cover = QString(), DBusMock *from = nullptr);
    bool cancelled(const QString &name);

    // One mock store for all tests, started in initTestCase and released in cleanupTestCase.
    std::unique_ptr<DBusMock> m_store;
};

void tst_AmbienceInstallModel::initTestCase()
{
    m_store.reset(new DBusMock(DBusMock::SessionBus));
    // Takes the store's bus name and serves the model's own path and interface, so the signals
    // emitted below match what the model listens for.
    QVERIFY(m_store->start("com.korvo.korvostore", AmbienceInstallModel::storePath(),
                           AmbienceInstallModel::storeInterface()));
}

void tst_AmbienceInstallModel::cleanupTestCase()
{
    m_store.reset();
}

bool tst_AmbienceInstallModel::installing(const QString &name, const QString &cover, DBusMock *from)
{
    // `from` lets a test send the signal from a mock under another bus name.
    DBusMock *store = from ? from : m_store.get();
    // The arguments are path, name and cover. The cover defaults to "/covers/<name>.jpg", the
    // value ambienceInstalling is expected to carry.
    return store->emitSignal(AmbienceInstallModel::storePath(), AmbienceInstallModel::storeInterface(),
                             "installingAmbience", "sss",
                             { pathOf(name), name, cover.isEmpty() ? "/covers/" + name + ".jpg" : cover });
}

bool tst_AmbienceInstallModel::cancelled(const QString &name)
{
    // A cancel names only the path.
    return m_store->emitSignal(AmbienceInstallModel::storePath(), AmbienceInstallModel::storeInterface(),
                               "cancelledAmbience", "s", { pathOf(name) });
}

// Three source rows and a placeholder for "new"; the source then inserts `inserted` at `at`.
void tst_AmbienceInstallModel::placeholderBecomesTheRealRow_data()
{
    QTest::addColumn<QStringList>("inserted");
    QTest::addColumn<int>("at");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<int>>("installed");
    QTest::addColumn<QStringList>("announced"); // "+first-last" insertions, "m from>to" moves

    // The placeholder sat at row 3 after a, b and c. The real row arriving at 1 is announced as a
    // move of the placeholder from 3 to 1, not as an insertion and a removal.
    QTest::newRow("installed one in the middle") << QStringList { "new" } << 1 << QStringList { "a", "new", "b", "c" }
                                                 << QList<int> { 1 } << QStringList { "m 3>1" };
    // The real row lands where the placeholder already is, so the placeholder becomes it in place
    // and nothing is announced.
    QTest::newRow("installed one at the end") << QStringList { "new" } << 3 << QStringList { "a", "b", "c", "new" }
                                              << QList<int> { 3 } << QStringList();
    // Rows without a pending install go in before the placeholder as one insertion of rows 3 to 4.
    // The placeholder, now at 5, stays pending.
    QTest::newRow("two unrelated rows") << QStringList { "x", "y" } << 3 << QStringList { "a", "b", "c", "x", "y", "new*" }
                                        << QList<int>() << QStringList { "+3-4" };
    // The model splits the single insertion. x goes in at 0, pushing the placeholder to 4. The
    // placeholder moves from 4 to 1. Then y goes in at 2, giving x new y a b c.
    QTest::newRow("installed one among others") << QStringList { "x", "new", "y" } << 0
                                                << QStringList { "x", "new", "y", "a", "b", "c" } << QList<int> { 1 }
                                                << QStringList { "+0-0", "m 4>1", "+2-2" };
}

void tst_AmbienceInstallModel::placeholderBecomesTheRealRow()
{
    QFETCH(QStringList, inserted);
    QFETCH(int, at);

    std::unique_ptr<QStandardItemModel> source(sourceOf({ "a", "b", "c" }));
    AmbienceInstallModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSource(source.get());
    // Made after setSource, so only the announcement below is counted.
    QSignalSpy installingSpy(&model, &AmbienceInstallModel::ambienceInstalling);
    QVERIFY(installing("new"));
    // The D-Bus signal arrives through the event loop, so the row count is polled.
    QTRY_COMPARE(model.rowCount(), 4);
    QCOMPARE(namesOf(model), (QStringList { "a", "b", "c", "new*" }));
    QCOMPARE(installingSpy.count(), 1);
    QCOMPARE(installingSpy.first(), (QVariantList { "new", "/covers/new.jpg" }));

    // Spy and connections are set up once the placeholder exists, so they record only the model's
    // reaction to the source insertion.
    QSignalSpy installedSpy(&model, &AmbienceInstallModel::ambienceInstalled);
    QStringList announced;
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
        announced.append(QStringLiteral("+%1-%2").arg(first).arg(last));
    });
    connect(&model, &QAbstractItemModel::rowsMoved, this, [&](const QModelIndex &, int from, int, const QModelIndex &, int to) {
        announced.append(QStringLiteral("m %1>%2").arg(from).arg(to));
    });
    QList<QStandardItem *> items;
    for (const QString &name : inserted)
        items.append(ambience(name));
    source->invisibleRootItem()->insertRows(at, items); // one insertion, however many rows

    QList<int> installed;
    // The first argument of each ambienceInstalled is the row that was installed.
    for (const QList<QVariant> &signal : qAsConst(installedSpy))
        installed.append(signal.first().toInt());
    QTEST(namesOf(model), "rows");
    QTEST(installed, "installed");
    QTEST(announced, "announced");
}

void tst_AmbienceInstallModel::installSignalsThatAddNothing()
{
    std::unique_ptr<QStandardItemModel> source(sourceOf({ "a", "b" }));
    AmbienceInstallModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSource(source.get());
    QSignalSpy installingSpy(&model, &AmbienceInstallModel::ambienceInstalling);

    // A name already in the source, and a second signal for a pending name, each add no row and
    // emit no ambienceInstalling. Only "new" and "last" count, appended after the source rows in
    // the order announced.
    QVERIFY(installing("b")); // already listed
    QVERIFY(installing("new"));
    QVERIFY(installing("new")); // already pending
    QVERIFY(installing("last"));
    QTRY_COMPARE(model.rowCount(), 4);
    QCOMPARE(namesOf(model), (QStringList { "a", "b", "new*", "last*" }));
    QCOMPARE(installingSpy.count(), 2);
}

void tst_AmbienceInstallModel::cancel()
{
    AmbienceInstallModel model; // no source: placeholders only, no role names
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.roleNames().isEmpty());
    QSignalSpy canceled(&model, &AmbienceInstallModel::ambienceInstallationCanceled);
    QVERIFY(installing("one"));
    QVERIFY(installing("two"));
    // A cancel for an unknown path is ignored. Cancelling "one" removes its row and emits once,
    // leaving "two" at row 0 and "three" at row 1.
    QVERIFY(cancelled("unknown"));
    QVERIFY(cancelled("one"));
    QVERIFY(installing("three"));
    QTRY_COMPARE(model.rowCount(), 2);
    QCOMPARE(canceled.count(), 1);
    QCOMPARE(model.data(model.index(0), AmbienceInstallModel::InstallingRole), QVariant(true));
    // A plain path given as cover comes back as a file URL.
    QCOMPARE(model.data(model.index(1), AmbienceInstallModel::CoverImageRole),
             QVariant(QUrl::fromLocalFile("/covers/three.jpg")));
}

// Reset, layout change and destruction of the source leave no stale rows behind.
void tst_AmbienceInstallModel::followsResetLayoutAndDestruction()
{
    auto *source = sourceOf({ "c", "a", "b" });
    AmbienceInstallModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSource(source);
    QVERIFY(installing("new"));
    QTRY_COMPARE(model.rowCount(), 4);

    // "a" is row 1 before the sort. The persistent index has to follow it through the layout
    // change to row 0, while the placeholder stays last.
    const QPersistentModelIndex a = model.index(1);
    source->sort(0);
    QCOMPARE(namesOf(model), (QStringList { "a", "b", "c", "new*" }));
    QCOMPARE(a.row(), 0);
    QCOMPARE(a.data(NameRole).toString(), QStringLiteral("a"));

    source->clear(); // a reset
    QCOMPARE(namesOf(model), QStringList { "new*" });
    // The placeholder stays after the new source row d, and gives its own path as url because the
    // source names that role.
    source->appendRow(ambience("d"));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(1), UrlRole), QVariant(QUrl::fromLocalFile(pathOf("new"))));

    QSignalSpy sourceChanged(&model, &AmbienceInstallModel::sourceChanged);
    // Deleting the source clears it and emits sourceChanged once. The placeholder remains, and the
    // model falls back to having no role names, as without a source.
    delete source;
    QCOMPARE(sourceChanged.count(), 1);
    QVERIFY(!model.source());
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(model.roleNames().isEmpty());
    QCOMPARE(model.data(model.index(0), AmbienceInstallModel::InstallingRole), QVariant(true));
}

void tst_AmbienceInstallModel::rolesAndColours()
{
    std::unique_ptr<QStandardItemModel> source(sourceOf({ "red" }, false)); // no "url" role
    // "no colour" cannot be parsed, so this row's highlight background is an invalid colour.
    source->appendRow(ambience("nothing", "no colour"));
    AmbienceInstallModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setSource(source.get());
    QCOMPARE(model.roleNames().value(AmbienceInstallModel::HighlightDimmerColorRole), QByteArray("highlightDimmerColor"));
    QCOMPARE(model.roleNames().value(NameRole), QByteArray("displayName"));

    // For red, hue and saturation are kept. The background expected has value 0.9, and the dimmer
    // colour below has value 0.2.
    QCOMPARE(model.data(model.index(0), AmbienceInstallModel::HighlightBackgroundColorRole).value<QColor>(),
             QColor::fromHsvF(0, 1, 0.9).toRgb());
    QCOMPARE(model.data(model.index(0), AmbienceInstallModel::HighlightDimmerColorRole).value<QColor>(),
             QColor::fromHsvF(0, 1, 0.2).toRgb());
    QVERIFY(!model.data(model.index(1), AmbienceInstallModel::HighlightBackgroundColorRole).value<QColor>().isValid());
    QCOMPARE(model.data(model.index(0), AmbienceInstallModel::InstallingRole), QVariant(false));

    QVERIFY(installing("new"));
    QTRY_COMPARE(model.rowCount(), 3);
    const QModelIndex placeholder = model.index(2);
    // Roles the source lacks map to nothing: the display role does not become the file.
    QCOMPARE(model.data(placeholder, Qt::DisplayRole), QVariant());
    // The source names no url role, so the placeholder has none either.
    QCOMPARE(model.data(placeholder, UrlRole), QVariant());
    QCOMPARE(model.data(placeholder, NameRole), QVariant("new"));
    // The placeholder has no colour of its own.
    QCOMPARE(model.data(placeholder, AmbienceInstallModel::HighlightBackgroundColorRole), QVariant());
}

void tst_AmbienceInstallModel::anySenderAndAnyCover_data()
{
    QTest::addColumn<QString>("cover");
    QTest::newRow("image provider") << "image://theme/icon-ambience";
    QTest::newRow("resource") << "qrc:/covers/beach.png";
    QTest::newRow("file URL") << "file:///covers/beach.jpg";
    QTest::newRow("network") << "http://example.org/cover.jpg";
    QTest::newRow("plain path") << "/covers/beach.jpg";
}

// The store client has no fixed bus name: its signals count from whatever name sends them, and
// the cover is whatever URL it names, read tolerantly.
void tst_AmbienceInstallModel::anySenderAndAnyCover()
{
    QFETCH(QString, cover);
    // No source: the only row is the placeholder.
    AmbienceInstallModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy installingSpy(&model, &AmbienceInstallModel::ambienceInstalling);
    // A second mock under an unrelated bus name, serving the same path and interface. The model
    // has to accept its signal.
    DBusMock client(DBusMock::SessionBus);
    QVERIFY(client.start("org.example.AnyStoreClient", AmbienceInstallModel::storePath(),
                         AmbienceInstallModel::storeInterface()));
    QVERIFY(installing("beach", cover, &client));
    QTRY_COMPARE(model.rowCount(), 1);
    QCOMPARE(installingSpy.first(), (QVariantList { "beach", cover }));
    // The expected cover is QUrl::fromUserInput of the string sent, so "/covers/beach.jpg" comes
    // back as a file URL and the other forms keep their scheme.
    QCOMPARE(model.data(model.index(0), AmbienceInstallModel::CoverImageRole), QVariant(QUrl::fromUserInput(cover)));
}

QTEST_GUILESS_MAIN(tst_AmbienceInstallModel)
#include "tst_ambienceinstallmodel.moc"
