/*
 * Tests how LauncherItem reads desktop entries, how LauncherWatcherModel follows a list of files
 * as they appear, change and vanish, and how LauncherFolderModel arranges the applications of its
 * directories according to a JSON layout in configFile. Helpers write entries into scratch
 * directories. rowNames flattens a model into file IDs, shown as "[title: ...]" for folders, by
 * recursing into each folder. Changes on disk are picked up asynchronously, hence QTRY_COMPARE.
 * Each folder test removes the shared layout file first, so one case's layout cannot leak into the
 * next.
 */
#include "launcherfolderitem.h"
#include "launcherfoldermodel.h"
#include "launcheritem.h"
#include "launcherwatchermodel.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

// Returns the path on success and an empty string if the file cannot be opened, which lets callers
// verify a write with isEmpty.
QString writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(content);
    return path;
}

// Exec is /usr/bin/ followed by the name up to its first dot, so "a.desktop" gives "/usr/bin/a",
// as checked in watcherFollowsTheFiles.
QString writeApp(const QString &directory, const QString &name, const QByteArray &title, const QByteArray &extra = {})
{
    return writeFile(directory + '/' + name, "[Desktop Entry]\nType=Application\nName=" + title + "\nExec=/usr/bin/"
                                                  + name.section('.', 0, 0).toUtf8() + "\n" + extra);
}

// A folder is itself a QObjectListModel, so it is rendered by recursion. Objects that are neither
// items nor folders are skipped.
QStringList rowNames(const QObjectListModel &model)
{
    QStringList names;
    for (int row = 0; row < model.itemCount(); ++row) {
        QObject *object = model.get(row);
        if (auto *item = qobject_cast<LauncherItem *>(object))
            names.append(item->fileID());
        else if (auto *folder = qobject_cast<LauncherFolderItem *>(object))
            names.append(QStringLiteral("[%1: %2]").arg(folder->title(), rowNames(*folder).join(',')));
    }
    return names;
}

} // namespace

class tst_LauncherModels : public QObject
{
    Q_OBJECT

private slots:
    void launcherItemReadsTheEntry_data();
    void launcherItemReadsTheEntry();
    void watcherFollowsTheFiles();
    void watcherDropsEntriesThatTurnInvalid();
    void folderModelFollowsTheLayout_data();
    void folderModelFollowsTheLayout();
    void folderModelReloads();
};

void tst_LauncherModels::launcherItemReadsTheEntry_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("valid");

    // Only an Application entry that is not hidden counts as valid. Links, hidden entries and
    // non-entries do not.
    QTest::newRow("application") << QByteArray("[Desktop Entry]\nType=Application\nName=Mail\nExec=mail\n") << true;
    QTest::newRow("link") << QByteArray("[Desktop Entry]\nType=Link\nName=Site\nURL=http://example.org\n") << false;
    QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nName=Mail\nHidden=true\n") << false;
    QTest::newRow("not an entry") << QByteArray("garbage") << false;
}

void tst_LauncherModels::launcherItemReadsTheEntry()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, valid);

    const QString path = writeFile(TestEnvironment::makeScratchDirectory("item") + "/mail.desktop", content);
    LauncherItem item(path);
    QCOMPARE(item.isValid(), valid);
    QCOMPARE(item.filePath(), path);
    // The file ID is the bare file name, whatever the content of the file.
    QCOMPARE(item.fileID(), QStringLiteral("mail.desktop"));
    QVERIFY(!LauncherItem(path + ".missing").isValid());
}

void tst_LauncherModels::watcherFollowsTheFiles()
{
    const QString directory = TestEnvironment::makeScratchDirectory("watched");
    const QString a = writeApp(directory, "a.desktop", "A", "Icon=icon-a\nMimeType=text/plain;image/png;\n"
                                                            "DBusActivatable=true\nX-apkd-packageName=com.a\n");
    const QString b = writeApp(directory, "b.desktop", "B");
    const QString c = directory + "/c.desktop";

    LauncherWatcherModel model;
    QAbstractItemModelTester tester(&model);
    QSignalSpy changed(&model, &LauncherWatcherModel::filePathsChanged);
    // From a, a settings path, b, a c that does not exist yet and a repeated a, only a and b are
    // kept in their given order. filePathsChanged is emitted once.
    model.setFilePaths({ a, "system_settings/connectivity/wlan/enable_switch", b, c, a });
    QCOMPARE(model.filePaths(), QStringList({ a, b }));
    QCOMPARE(changed.count(), 1);

    auto *itemA = qobject_cast<LauncherItem *>(model.get(0));
    QCOMPARE(itemA->title(), QStringLiteral("A"));
    QCOMPARE(itemA->iconId(), QStringLiteral("icon-a"));
    QCOMPARE(itemA->exec(), QStringLiteral("/usr/bin/a"));
    // MimeType is split on ';', and the empty piece after the trailing ';' is dropped.
    QCOMPARE(itemA->mimeType(), QStringList({ "text/plain", "image/png" }));
    QVERIFY(itemA->dBusActivated());
    QCOMPARE(itemA->readValue("X-apkd-packageName"), QStringLiteral("com.a"));
    QCOMPARE(itemA->readValue("X-none"), QString());
    QSignalSpy launching(itemA, &LauncherItem::isLaunchingChanged);
    // Setting the same value twice emits only one change.
    itemA->setIsLaunching(true);
    itemA->setIsLaunching(true);
    QCOMPARE(launching.count(), 1);

    QVERIFY(QFile::remove(a));
    // Removing a drops it. Creating c later adds it, so paths dropped at set time are still
    // watched. When a comes back, it takes its original first place.
    QTRY_COMPARE(model.filePaths(), QStringList({ b }));
    writeApp(directory, "c.desktop", "C");
    QTRY_COMPARE(model.filePaths(), QStringList({ b, c }));
    writeApp(directory, "a.desktop", "A again");
    QTRY_COMPARE(model.filePaths(), QStringList({ a, b, c }));

    auto *itemB = qobject_cast<LauncherItem *>(model.get(1));
    // Rewriting b updates the same item object in place rather than replacing it.
    writeApp(directory, "b.desktop", "B renamed");
    QTRY_COMPARE(itemB->title(), QStringLiteral("B renamed"));
    QCOMPARE(model.get(1), itemB);

    changed.clear();
    // move(2, 0) brings c to the front and must emit filePathsChanged exactly once.
    model.move(2, 0);
    QCOMPARE(model.filePaths(), QStringList({ c, a, b }));
    QCOMPARE(changed.count(), 1);
}

// An entry edited in place into something that is no application leaves the model; repaired,
// it comes back at its place.
void tst_LauncherModels::watcherDropsEntriesThatTurnInvalid()
{
    const QString directory = TestEnvironment::makeScratchDirectory("invalidated");
    const QString a = writeApp(directory, "a.desktop", "A");
    const QString b = writeApp(directory, "b.desktop", "B");

    LauncherWatcherModel model;
    QAbstractItemModelTester tester(&model);
    model.setFilePaths({ a, b });
    QCOMPARE(model.filePaths(), QStringList({ a, b }));

    // An entry without a Type is invalid, so it leaves the model. Once repaired, it returns at
    // index 0.
    QVERIFY(!writeFile(a, "[Desktop Entry]\nName=No type\n").isEmpty());
    QTRY_COMPARE(model.filePaths(), QStringList({ b }));
    writeApp(directory, "a.desktop", "A repaired");
    QTRY_COMPARE(model.filePaths(), QStringList({ a, b }));
    QCOMPARE(qobject_cast<LauncherItem *>(model.get(0))->title(), QStringLiteral("A repaired"));
}

void tst_LauncherModels::folderModelFollowsTheLayout_data()
{
    QTest::addColumn<QByteArray>("layout");
    QTest::addColumn<QStringList>("rows");

    // With no layout, the rows come in apple, banana, cherry, date order rather than the order
    // they were written. hidden.desktop, which has NoDisplay, is left out.
    QTest::newRow("no layout file") << QByteArray() << QStringList({ "apple.desktop", "banana.desktop", "cherry.desktop", "date.desktop" });
    // Unparsable JSON falls back to the same listing as no layout.
    QTest::newRow("not JSON") << QByteArray("{ items: [") << QStringList({ "apple.desktop", "banana.desktop", "cherry.desktop", "date.desktop" });
    // Layout entries come first. The folder keeps its listed order. banana, which the layout does
    // not name, is appended after them.
    QTest::newRow("order and a folder")
        << QByteArray(R"({"items": ["date.desktop", {"folder": "Fruit", "icon": "f", "items": ["cherry.desktop", "apple.desktop"]}]})")
        << QStringList({ "date.desktop", "[Fruit: cherry.desktop,apple.desktop]", "banana.desktop" });
    // Unknown and hidden names are skipped, and the repeated banana appears once. The folder whose
    // items are all unknown disappears. apple, from the entry with no folder name, appears at top
    // level in its place. Cherry and date follow.
    QTest::newRow("unknown, hidden and repeated names; empty folder")
        << QByteArray(R"({"items": ["nope.desktop", "hidden.desktop", "banana.desktop", "banana.desktop",
                                     {"folder": "Empty", "items": ["nope.desktop"]}, {"items": ["apple.desktop"]}]})")
        << QStringList({ "banana.desktop", "apple.desktop", "cherry.desktop", "date.desktop" });
}

void tst_LauncherModels::folderModelFollowsTheLayout()
{
    QFETCH(QByteArray, layout);
    QFETCH(QStringList, rows);

    const QString directory = TestEnvironment::makeScratchDirectory("applications");
    writeApp(directory, "cherry.desktop", "cherry");
    writeApp(directory, "apple.desktop", "Apple");
    writeApp(directory, "date.desktop", "Date");
    writeApp(directory, "banana.desktop", "banana");
    writeApp(directory, "hidden.desktop", "Hidden", "NoDisplay=true\n");

    // The layout path is the same for every row, so its directory is created and any old layout is
    // removed first.
    QDir().mkpath(QFileInfo(LauncherFolderModel::configFile()).absolutePath());
    QFile::remove(LauncherFolderModel::configFile());
    if (!layout.isEmpty())
        QVERIFY(!writeFile(LauncherFolderModel::configFile(), layout).isEmpty());

    LauncherFolderModel model;
    QAbstractItemModelTester tester(&model);
    model.setDirectories({ directory });
    QCOMPARE(rowNames(model), rows);
}

void tst_LauncherModels::folderModelReloads()
{
    const QString directory = TestEnvironment::makeScratchDirectory("reloaded");
    writeApp(directory, "a.desktop", "A");
    QDir().mkpath(QFileInfo(LauncherFolderModel::configFile()).absolutePath());
    QFile::remove(LauncherFolderModel::configFile());

    LauncherFolderModel model;
    QAbstractItemModelTester tester(&model);
    model.setDirectories({ directory });
    QCOMPARE(model.directories(), QStringList({ directory }));
    // The QPointer shows whether a's item is deleted once its file goes away.
    QPointer<QObject> itemA = model.get(0);

    writeApp(directory, "b.desktop", "B");
    QTRY_COMPARE(rowNames(model), QStringList({ "a.desktop", "b.desktop" }));
    // Adding b keeps the existing item for a instead of rebuilding it.
    QCOMPARE(model.get(0), itemA.data()); // an application that stays keeps its item

    writeFile(LauncherFolderModel::configFile(), R"({"items": [{"folder": "F", "items": ["b.desktop"]}]})");
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // load() rereads the layout written above and emits one modelReset. a, which the layout does
    // not list, follows the folder.
    model.load();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(rowNames(model), QStringList({ "[F: b.desktop]", "a.desktop" }));

    QVERIFY(QFile::remove(directory + "/a.desktop"));
    QTRY_COMPARE(rowNames(model), QStringList({ "[F: b.desktop]" }));
    // Deleting a's file eventually deletes its item as well.
    QTRY_VERIFY(itemA.isNull());
}

QTEST_GUILESS_MAIN(tst_LauncherModels)
#include "tst_launchermodels.moc"
