/*
 * Checks two list models over a test compositor. SwitcherModel decides which windows become rows,
 * judging category, owning process, surface, transient parent, partner spaces and excluded
 * launcher items. PersistentSwitcherModel sits on top of it and keeps entries that can outlive
 * their windows: pending launcher items that a new window takes over, covers retained after a
 * close, and launcher items it creates and owns. Processes and desktop entries come from a
 * ProcessFixture whose process info the models read. Windows are added and removed through the
 * testing helpers, and cleanup removes every window so no test sees another's rows.
 */
#include "launcheritem.h"
#include "persistentswitchermodel.h"
#include "processfixture.h"
#include "qobjectlistmodel.h"
#include "quilletcompositor.h"
#include "quilletcompositorwindow.h"
#include "quillettesting.h"
#include "switchermodel.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QStringListModel>
#include <QtTest>

#include <memory>

namespace {

using Roles = PersistentSwitcherModel::Roles;

// Only the process, class and title are set; every other WindowSpec field keeps its default.
QuilletCompositorWindow *openWindow(int pid, const QString &className = QString(), const QString &title = QString())
{
    QuilletTesting::WindowSpec description;
    description.processId = pid;
    description.className = className;
    description.title = title;
    return QuilletTesting::addWindow(description);
}

// The stack QML builds: a switcher model over the compositor and a persistent model over it,
// both reading processes from the fixture and both checked by model testers.
struct Switcher
{
    // The process info must be set before componentComplete, because models connect to the
    // compositor only when their component completes. The persistent model is attached last so it
    // starts from a completed source.
    explicit Switcher(const ProcessFixture &fixture)
        : source(new SwitcherModel)
    {
        source->setProcessInfo(fixture.processInfo());
        source->componentComplete();
        persistent.setModel(source.get());
    }

    // Reads from the persistent model, which is the model the tests check.
    QVariant at(int row, int role) const { return persistent.index(row).data(role); }
    // Null when the row holds no launcher item, including when the role holds an object of another
    // type.
    LauncherItem *launcherItemAt(int row) const { return qobject_cast<LauncherItem *>(at(row, Roles::LauncherItemRole).value<QObject *>()); }

    std::unique_ptr<SwitcherModel> source;
    PersistentSwitcherModel persistent;
    // Declared after both models, so the source pointer is set when the testers are built; they
    // are destroyed before the models they watch.
    QAbstractItemModelTester sourceTester { source.get() };
    QAbstractItemModelTester persistentTester { &persistent };
};

} // namespace

class tst_SwitcherModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void acceptance_data();
    void acceptance();
    void settingsApplyToLaterWindows();
    void excludedItemsFollowTheirItems();

    void pendingEntryTakesItsWindow_data();
    void pendingEntryTakesItsWindow();
    void commandMatchChoosesEntry_data();
    void commandMatchChoosesEntry();
    void closingWindow_data();
    void closingWindow();
    void newWindowGetsLauncherItem_data();
    void newWindowGetsLauncherItem();
    void ownedLauncherItemGoesWithItsEntry_data();
    void ownedLauncherItemGoesWithItsEntry();
    void entriesFollowTheirSourceRows();
    void moveFindAndSetLauncherItem();
    void cleanupPending();
    void sourceMustBeASwitcherModel();
};

void tst_SwitcherModels::initTestCase()
{
    QuilletTesting::compositor(); // models connect to the compositor when their component completes
}

void tst_SwitcherModels::cleanup()
{
    // windowIds() is copied first because each removal changes the compositor's window set.
    QuilletCompositor *compositor = QuilletTesting::compositor();
    const QList<int> windowIds = compositor->windowIds();
    for (int id : windowIds)
        compositor->removeWindow(id);
}

void tst_SwitcherModels::acceptance_data()
{
    // Launcher items: "partner" and "other" by package name, "command" by the command the
    // window's process runs; "object" is a list element that is no launcher item. The window's
    // class is "com.example.partner" and its process runs "/usr/bin/korvo-partner".
    QTest::addColumn<QString>("category");
    // ownWindow uses the test's own process id. transient makes an unrelated window the transient
    // parent. "unset" leaves the model without a partner list, while "" sets an empty one. Per the
    // rows, excluded items hide a window only when a partner list is set, and an element that is
    // not a launcher item does not stop later elements from matching.
    QTest::addColumn<bool>("ownWindow");
    QTest::addColumn<bool>("withSurface");
    QTest::addColumn<bool>("transient");
    QTest::addColumn<QString>("partnerSpaces"); // "unset" or a list of items
    QTest::addColumn<QString>("excluded");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("application window") << "" << false << true << false << "unset" << "" << true;
    QTest::newRow("cover, even of the home process") << "ferrin-cover" << true << true << false << "partner" << "" << true;
    QTest::newRow("dialog") << "dialog" << false << true << false << "unset" << "" << false;
    QTest::newRow("window of the home process") << "" << true << true << false << "unset" << "" << false;
    QTest::newRow("no surface") << "" << false << false << false << "unset" << "" << false;
    QTest::newRow("transient") << "" << false << true << true << "unset" << "" << false;
    QTest::newRow("excluded without partner list") << "" << false << true << false << "unset" << "partner" << true;
    QTest::newRow("excluded with empty partner list") << "" << false << true << false << "" << "partner" << false;
    QTest::newRow("partner space by package") << "" << false << true << false << "other,partner" << "" << false;
    QTest::newRow("partner space by command") << "" << false << true << false << "command" << "" << false;
    QTest::newRow("excluded by command") << "" << false << true << false << "other" << "command" << false;
    QTest::newRow("neither partner nor excluded") << "" << false << true << false << "other" << "other" << true;
    QTest::newRow("list element that is no item") << "" << false << true << false << "object" << "" << true;
    QTest::newRow("list element that is no item, then partner") << "" << false << true << false << "object,partner"
                                                                 << "" << false;
}

void tst_SwitcherModels::acceptance()
{
    QFETCH(QString, category);
    QFETCH(bool, ownWindow);
    QFETCH(bool, withSurface);
    QFETCH(bool, transient);
    QFETCH(QString, partnerSpaces);
    QFETCH(QString, excluded);
    QFETCH(bool, accepted);

    ProcessFixture fixture(QStringLiteral("acceptance"));
    const QString launcher = TestEnvironment::makeScratchDirectory(QStringLiteral("acceptance-launcher"));
    // All three entries live in a separate launcher directory, so only their package or Exec keys
    // can match the window, not a desktop file name.
    LauncherItem partner(fixture.addDesktopEntry("partner.desktop", "X-apkd-packageName=com.example.partner", launcher));
    LauncherItem other(fixture.addDesktopEntry("other.desktop", "X-apkd-packageName=com.example.other", launcher));
    LauncherItem command(fixture.addDesktopEntry("command.desktop", "Exec=/usr/bin/korvo-partner", launcher));
    QObject object;
    const QHash<QString, QObject *> items { { "partner", &partner }, { "other", &other }, { "command", &command },
                                            { "object", &object } };

    SwitcherModel model;
    QAbstractItemModelTester tester(&model);
    model.setProcessInfo(fixture.processInfo());
    QObjectListModel partnerList;
    if (partnerSpaces != QLatin1String("unset")) {
        const QStringList names = partnerSpaces.split(',', Qt::SkipEmptyParts);
        for (const QString &name : names)
            partnerList.addItem(items.value(name));
        model.setPartnerspaces(&partnerList);
    }
    QQmlListProperty<LauncherItem> excludedItems = model.excludedItems();
    const QStringList excludedNames = excluded.split(',', Qt::SkipEmptyParts);
    for (const QString &name : excludedNames)
        excludedItems.append(&excludedItems, static_cast<LauncherItem *>(items.value(name)));
    // Partner list and excluded items are configured before completion; the rows check how windows
    // opened afterwards are judged.
    model.componentComplete();

    // Serves only as a transient parent; its own row, if any, is not checked.
    QuilletCompositorWindow *parent = openWindow(4711);
    QuilletTesting::WindowSpec description;
    // A fixture process running the partner program lets the command-based item match the same
    // window that the package-based items match by class.
    description.processId = ownWindow ? QCoreApplication::applicationPid() : fixture.addProcess({ "/usr/bin/korvo-partner" });
    description.className = QStringLiteral("com.example.partner");
    description.withSurface = withSurface;
    description.transientParent = transient ? parent->surface() : nullptr;
    if (!category.isEmpty())
        description.windowProperties.insert(QStringLiteral("CATEGORY"), category);
    QuilletCompositorWindow *window = QuilletTesting::addWindow(description);

    QStringList listed;
    for (int row = 0; row < model.rowCount(); ++row)
        listed.append(model.index(row).data(WindowModel::WindowIdRole).toString());
    QCOMPARE(listed.contains(QString::number(window->windowId())), accepted);
}

void tst_SwitcherModels::settingsApplyToLaterWindows()
{
    // No process info is set here, so the partner matching below must rely on the window class.
    ProcessFixture fixture(QStringLiteral("later"));
    LauncherItem partner(fixture.addDesktopEntry("partner.desktop", "X-apkd-packageName=com.example.partner"));
    SwitcherModel model;
    QAbstractItemModelTester tester(&model);
    model.componentComplete();
    openWindow(4711, QStringLiteral("com.example.partner"));
    QCOMPARE(model.rowCount(), 1);

    auto *partnerList = new QObjectListModel;
    partnerList->addItem(&partner);
    QSignalSpy partnerspacesChanged(&model, &SwitcherModel::partnerspacesChanged);
    model.setPartnerspaces(partnerList);
    // Setting the same list a second time emits nothing, which keeps the signal count at one.
    model.setPartnerspaces(partnerList);
    QCOMPARE(partnerspacesChanged.count(), 1);
    // A partner list changes only how later windows are judged; the listed window is not removed.
    QCOMPARE(model.rowCount(), 1); // the window already listed stays
    openWindow(4712, QStringLiteral("com.example.partner"));
    QCOMPARE(model.rowCount(), 1);

    // Deleting the list clears the model's pointer, and windows of the partner class are accepted
    // again afterwards.
    delete partnerList;
    QCOMPARE(model.partnerspaces(), nullptr);
    openWindow(4713, QStringLiteral("com.example.partner"));
    QCOMPARE(model.rowCount(), 2);
}

void tst_SwitcherModels::excludedItemsFollowTheirItems()
{
    ProcessFixture fixture(QStringLiteral("excluded"));
    auto *mail = new LauncherItem(fixture.addDesktopEntry("mail.desktop", "Exec=/usr/bin/korvo-mail"));
    LauncherItem notes(fixture.addDesktopEntry("notes.desktop", "Exec=/usr/bin/korvo-notes"));
    SwitcherModel model;
    QSignalSpy changed(&model, &SwitcherModel::excludedItemsChanged);
    QQmlListProperty<LauncherItem> items = model.excludedItems();

    // Per the counts, a null item is ignored without a signal, while each real item emits once.
    items.append(&items, mail);
    items.append(&items, &notes);
    items.append(&items, nullptr);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(items.count(&items), 2);

    // A destroyed item leaves the list instead of lingering as a dangling pointer.
    delete mail;
    // Deleting the item emits once and shrinks the list; at() beyond the count returns null.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(items.count(&items), 1);
    QCOMPARE(items.at(&items, 0), &notes);
    QCOMPARE(items.at(&items, 1), nullptr);

    // Clearing emits once more and leaves no items.
    items.clear(&items);
    QCOMPARE(changed.count(), 4);
    QCOMPARE(items.count(&items), 0);
}

void tst_SwitcherModels::pendingEntryTakesItsWindow_data()
{
    // An empty entryFile writes app.desktop to a separate launcher directory, so its file name
    // cannot match any program. Per the rows, a window is taken by an Exec command, including one
    // run through the invoker, by a desktop file named after the program, by a declared package
    // equal to the class, or by a package file whose name gives the package once the directory,
    // the "-" version and ".apk" are dropped. An empty class matches no entry without a package.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("entryFile"); // in the applications directory when named after a program
    QTest::addColumn<QStringList>("commandLine");
    QTest::addColumn<QString>("className");
    QTest::addColumn<bool>("taken");

    QTest::newRow("by command") << QByteArray("Exec=/usr/bin/korvo-mail") << "" << QStringList { "/usr/bin/korvo-mail" }
                                << "" << true;
    QTest::newRow("by command through the invoker") << QByteArray("Exec=invoker --type=qt5 /usr/bin/korvo-mail") << ""
                                                    << QStringList { "/usr/bin/invoker", "--type=qt5", "/usr/bin/korvo-mail" }
                                                    << "" << true;
    QTest::newRow("by desktop file") << QByteArray("Exec=notes-starter") << "korvo-notes.desktop"
                                     << QStringList { "/usr/lib/korvo/korvo-notes" } << "" << true;
    QTest::newRow("by declared package") << QByteArray("X-apkd-packageName=com.example.maps\nExec=apkd-launcher maps") << ""
                                         << QStringList { "/system/bin/app_process" } << "com.example.maps" << true;
    QTest::newRow("by package file")
        << QByteArray("X-apkd-apkfile=/data/app/com.example.viewer-12.apk\n"
                      "Exec=apkd-launcher /data/app/com.example.viewer-12.apk com.example.viewer/Main")
        << "" << QStringList { "/system/bin/app_process" } << "com.example.viewer" << true;
    QTest::newRow("by package file without version")
        << QByteArray("X-apkd-apkfile=/data/app/com.example.viewer.apk\nExec=apkd-launcher viewer") << ""
        << QStringList { "/system/bin/app_process" } << "com.example.viewer" << true;
    QTest::newRow("by package file with \".apk\" inside the name")
        << QByteArray("X-apkd-apkfile=/data/app/com.apkpure.aegon-3.apk\nExec=apkd-launcher aegon") << ""
        << QStringList { "/system/bin/app_process" } << "com.apkpure.aegon" << true;
    QTest::newRow("nothing matches") << QByteArray("Exec=/usr/bin/korvo-notes") << ""
                                     << QStringList { "/usr/bin/korvo-mail" } << "com.example.mail" << false;
    QTest::newRow("no package against no class") << QByteArray("Exec=/usr/bin/korvo-notes") << ""
                                                  << QStringList { "/usr/bin/korvo-mail" } << "" << false;
}

void tst_SwitcherModels::pendingEntryTakesItsWindow()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, entryFile);
    QFETCH(QStringList, commandLine);
    QFETCH(QString, className);
    QFETCH(bool, taken);

    ProcessFixture fixture(QStringLiteral("pending"));
    const QString launcher = TestEnvironment::makeScratchDirectory(QStringLiteral("pending-launcher"));
    LauncherItem item(entryFile.isEmpty() ? fixture.addDesktopEntry("app.desktop", entry, launcher)
                                          : fixture.addDesktopEntry(entryFile, entry));
    Switcher switcher(fixture);
    // The appended item is a pending entry with no window yet.
    switcher.persistent.append(&item);
    QCOMPARE(switcher.at(0, Roles::PendingRole), true);
    QCOMPARE(switcher.at(0, Roles::RunningRole), false);

    // Spies are attached only now, so they see just the reaction to the new window.
    QSignalSpy inserted(&switcher.persistent, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&switcher.persistent, &QAbstractItemModel::dataChanged);
    const int pid = fixture.addProcess(commandLine);
    QuilletCompositorWindow *window = openWindow(pid, className, QStringLiteral("Inbox"));

    if (!taken) {
        // An unmatched window gets its own row after the pending entry, which stays pending.
        QCOMPARE(switcher.persistent.rowCount(), 2);
        QCOMPARE(switcher.at(0, Roles::PendingRole), true);
        QCOMPARE(switcher.at(1, Roles::WindowRole), window->windowId());
        return;
    }
    // A taken window fills the pending row in place: no insert, and one dataChanged whose empty
    // role list means every role may have changed.
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(switcher.persistent.rowCount(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(2).value<QVector<int>>(), QVector<int>());
    QCOMPARE(switcher.at(0, Roles::WindowRole), window->windowId());
    QCOMPARE(switcher.at(0, Roles::PendingRole), false);
    QCOMPARE(switcher.at(0, Roles::RunningRole), true);
    QCOMPARE(switcher.at(0, Roles::ProcessIdRole), pid);
    QCOMPARE(switcher.at(0, Roles::TitleRole), QStringLiteral("Inbox"));
    QCOMPARE(switcher.launcherItemAt(0), &item);
}

void tst_SwitcherModels::commandMatchChoosesEntry_data()
{
    // One pending entry per command; with namedAfterProgram the first entry's desktop file is
    // the one named after the program the window's process runs.
    QTest::addColumn<QStringList>("commands");
    // row is the index of the entry expected to take the window. Per the rows, the full program
    // path beats the bare name, an extra argument does not lower the score so the earlier entry
    // wins a tie, a matching command beats a desktop file named after the program, and the named
    // desktop file wins only when no command matches.
    QTest::addColumn<bool>("namedAfterProgram");
    QTest::addColumn<int>("row");

    QTest::newRow("highest score") << QStringList { "korvo-mail", "/usr/bin/korvo-mail" } << false << 1;
    QTest::newRow("equal scores: earlier entry") << QStringList { "/usr/bin/korvo-mail", "/usr/bin/korvo-mail --new" }
                                                 << false << 0;
    QTest::newRow("command before desktop file") << QStringList { "mail-starter", "/usr/bin/korvo-mail" } << true << 1;
    QTest::newRow("desktop file when no command matches") << QStringList { "mail-starter", "/usr/bin/korvo-notes" }
                                                          << true << 0;
}

void tst_SwitcherModels::commandMatchChoosesEntry()
{
    QFETCH(QStringList, commands);
    QFETCH(bool, namedAfterProgram);
    QFETCH(int, row);

    ProcessFixture fixture(QStringLiteral("choice"));
    const QString launcher = TestEnvironment::makeScratchDirectory(QStringLiteral("choice-launcher"));
    std::vector<std::unique_ptr<LauncherItem>> items;
    for (int i = 0; i < commands.count(); ++i) {
        const QByteArray keys = "Exec=" + commands.at(i).toUtf8();
        // Only the first entry goes to the applications directory under the program's name; every
        // other entry lives in the launcher directory under a numbered name.
        const bool named = namedAfterProgram && i == 0;
        items.emplace_back(new LauncherItem(named ? fixture.addDesktopEntry("korvo-mail.desktop", keys)
                                                  : fixture.addDesktopEntry(QStringLiteral("app%1.desktop").arg(i), keys, launcher)));
    }
    Switcher switcher(fixture);
    // Appended in command order, so each row index equals the index of its command.
    for (const auto &item : items)
        switcher.persistent.append(item.get());

    QuilletCompositorWindow *window = openWindow(fixture.addProcess({ "/usr/bin/korvo-mail" }));
    // The count is unchanged, so the window was taken by a pending entry rather than given a row
    // of its own.
    QCOMPARE(switcher.persistent.rowCount(), commands.count());
    for (int entry = 0; entry < commands.count(); ++entry)
        QCOMPARE(switcher.persistent.windowId(entry), entry == row ? window->windowId() : 0);
}

void tst_SwitcherModels::closingWindow_data()
{
    // Per the rows, a row outlives its window only with both a launcher item and a retained cover.
    QTest::addColumn<bool>("withItem");
    QTest::addColumn<bool>("retainCover");
    QTest::addColumn<bool>("kept");

    QTest::newRow("cover retained") << true << true << true;
    QTest::newRow("cover not retained") << true << false << false;
    QTest::newRow("no launcher item") << false << true << false;
}

void tst_SwitcherModels::closingWindow()
{
    QFETCH(bool, withItem);
    QFETCH(bool, retainCover);
    QFETCH(bool, kept);

    ProcessFixture fixture(QStringLiteral("closing"));
    LauncherItem item(fixture.addDesktopEntry("mail.desktop", "Exec=/usr/bin/korvo-mail"));
    Switcher switcher(fixture);
    // The window comes first and gets its own row; the launcher item is assigned to that row
    // afterwards.
    QuilletCompositorWindow *window = openWindow(fixture.addProcess({ "/usr/bin/korvo-mail" }), QString(), "Inbox");
    const int windowId = window->windowId();
    QCOMPARE(switcher.persistent.rowCount(), 1);
    if (withItem)
        switcher.persistent.setLauncherItem(0, &item);
    switcher.persistent.setRetainCover(0, retainCover);

    QSignalSpy itemCountChanged(&switcher.persistent, &PersistentSwitcherModel::itemCountChanged);
    QuilletTesting::removeWindow(window);
    if (!kept) {
        QCOMPARE(switcher.persistent.rowCount(), 0);
        QCOMPARE(itemCountChanged.count(), 1);
        return;
    }
    // A kept row keeps the closed window's id but reports no process (-1), no title, and not
    // running; it is not pending either, and the item count does not change.
    QCOMPARE(switcher.persistent.rowCount(), 1);
    QCOMPARE(itemCountChanged.count(), 0);
    QCOMPARE(switcher.at(0, Roles::WindowRole), windowId);
    QCOMPARE(switcher.at(0, Roles::RunningRole), false);
    QCOMPARE(switcher.at(0, Roles::ProcessIdRole), -1);
    QCOMPARE(switcher.at(0, Roles::TitleRole), QString());
    QCOMPARE(switcher.at(0, Roles::PendingRole), false);

    // The application starts again: its retained cover takes the new window.
    QuilletCompositorWindow *again = openWindow(fixture.addProcess({ "/usr/bin/korvo-mail" }), QString(), "Drafts");
    QCOMPARE(switcher.persistent.rowCount(), 1);
    QCOMPARE(switcher.at(0, Roles::WindowRole), again->windowId());
    QCOMPARE(switcher.at(0, Roles::TitleRole), QStringLiteral("Drafts"));
}

void tst_SwitcherModels::newWindowGetsLauncherItem_data()
{
    // Per the rows, the model creates an owned launcher item only for a visible entry that is
    // D-Bus activatable and declares MIME types.
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("owned");

    QTest::newRow("D-Bus activated with MIME types") << QByteArray("DBusActivatable=true\nMimeType=text/plain;") << true;
    QTest::newRow("without MIME types") << QByteArray("DBusActivatable=true") << false;
    QTest::newRow("not D-Bus activated") << QByteArray("MimeType=text/plain;") << false;
    QTest::newRow("hidden entry") << QByteArray("DBusActivatable=true\nMimeType=text/plain;\nHidden=true") << false;
}

void tst_SwitcherModels::newWindowGetsLauncherItem()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, owned);

    ProcessFixture fixture(QStringLiteral("owned"));
    const QString desktopFile = fixture.addDesktopEntry("korvo-docs.desktop", "Exec=/usr/bin/korvo-docs\n" + entry);
    Switcher switcher(fixture);
    QSignalSpy itemAdded(&switcher.persistent, &PersistentSwitcherModel::itemAdded);
    // The process is given a file argument as well as the program; the entry is still matched by
    // its program.
    openWindow(fixture.addProcess({ "/usr/bin/korvo-docs", "/home/user/notes.txt" }));
    // itemAdded fires for the new row whether or not an item is created.
    QCOMPARE(itemAdded.count(), 1);
    QCOMPARE(itemAdded.first().first(), 0);

    LauncherItem *item = switcher.launcherItemAt(0);
    QCOMPARE(item != nullptr, owned);
    if (owned) {
        // The created item points at the matching desktop file and reports that it is launching.
        QCOMPARE(item->filePath(), desktopFile);
        QVERIFY(item->isLaunching());
    }
}

void tst_SwitcherModels::ownedLauncherItemGoesWithItsEntry_data()
{
    QTest::addColumn<QString>("how");

    QTest::newRow("window closes") << "window closes";
    QTest::newRow("remove") << "remove";
    QTest::newRow("model unset") << "model unset";
    QTest::newRow("source destroyed") << "source destroyed";
    QTest::newRow("another item set") << "another item set";
}

void tst_SwitcherModels::ownedLauncherItemGoesWithItsEntry()
{
    // Each row ends the entry in one way, and each expects the owned item to be deleted and the
    // item count to change exactly once.
    QFETCH(QString, how);

    ProcessFixture fixture(QStringLiteral("lifetime"));
    // Written to the applications directory only, so the item for it is created by the model
    // rather than by the test.
    fixture.addDesktopEntry("korvo-docs.desktop", "Exec=/usr/bin/korvo-docs\nDBusActivatable=true\nMimeType=text/plain;");
    LauncherItem foreign(fixture.addDesktopEntry("korvo-mail.desktop", "Exec=/usr/bin/korvo-mail"));
    Switcher switcher(fixture);
    QuilletCompositorWindow *window = openWindow(fixture.addProcess({ "/usr/bin/korvo-docs" }));
    QPointer<LauncherItem> owned = switcher.launcherItemAt(0);
    QVERIFY(owned);

    QSignalSpy itemCountChanged(&switcher.persistent, &PersistentSwitcherModel::itemCountChanged);
    QSignalSpy modelChanged(&switcher.persistent, &PersistentSwitcherModel::modelChanged);
    if (how == QLatin1String("window closes")) {
        // The retained cover is dropped first; otherwise the row would outlive its window, as
        // closingWindow shows.
        switcher.persistent.setRetainCover(0, false);
        QuilletTesting::removeWindow(window);
    } else if (how == QLatin1String("remove")) {
        switcher.persistent.remove(0);
    } else if (how == QLatin1String("model unset")) {
        switcher.persistent.setModel(nullptr);
    } else if (how == QLatin1String("source destroyed")) {
        // Destroying the source clears the persistent model's pointer and emits modelChanged once;
        // its rows go with it.
        switcher.source.reset();
        QCOMPARE(switcher.persistent.model(), nullptr);
        QCOMPARE(modelChanged.count(), 1);
    } else {
        switcher.persistent.setLauncherItem(0, &foreign);
        // Replacing the owned item deletes it at once, before its entry is removed.
        QVERIFY(!owned);
        // The item given in its place belongs to its giver and survives the entry.
        switcher.persistent.remove(0);
        // Reading the foreign item after the removal shows it still exists.
        QCOMPARE(foreign.filePath(), fixture.applicationsDirectory() + "/korvo-mail.desktop");
    }
    QVERIFY(!owned);
    QCOMPARE(switcher.persistent.rowCount(), 0);
    QCOMPARE(itemCountChanged.count(), 1);
}

void tst_SwitcherModels::entriesFollowTheirSourceRows()
{
    ProcessFixture fixture(QStringLiteral("rows"));
    Switcher switcher(fixture);
    const int mailPid = fixture.addProcess({ "/usr/bin/korvo-mail" });
    const int notesPid = fixture.addProcess({ "/usr/bin/korvo-notes" });
    const int mapsPid = fixture.addProcess({ "/usr/bin/korvo-maps" });
    QuilletCompositorWindow *mail = openWindow(mailPid, QString(), "Mail");
    QuilletCompositorWindow *notes = openWindow(notesPid, QString(), "Notes");
    QuilletCompositorWindow *maps = openWindow(mapsPid, QString(), "Maps");
    QCOMPARE(switcher.persistent.rowCount(), 3);

    // Reorders only the persistent rows; the source keeps its own order.
    switcher.persistent.move(2, 0); // Maps, Mail, Notes
    QuilletTesting::removeWindow(mail);
    // Removing the source row for Mail removes Mail's entry, wherever that entry has moved to.
    QCOMPARE(switcher.persistent.rowCount(), 2);
    QCOMPARE(switcher.at(0, Roles::TitleRole), QStringLiteral("Maps"));
    QCOMPARE(switcher.at(0, Roles::ProcessIdRole), mapsPid);
    QCOMPARE(switcher.at(1, Roles::TitleRole), QStringLiteral("Notes"));
    QCOMPARE(switcher.at(1, Roles::ProcessIdRole), notesPid);

    QSignalSpy changed(&switcher.persistent, &QAbstractItemModel::dataChanged);
    QuilletTesting::setWindowTitle(maps, QStringLiteral("Maps: Route"));
    // One change on persistent row 0, naming only the title role, even though Maps sits at another
    // row in the source.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
    QCOMPARE(changed.first().at(2).value<QVector<int>>(), QVector<int> { Roles::TitleRole });
    QCOMPARE(switcher.at(0, Roles::TitleRole), QStringLiteral("Maps: Route"));

    QuilletTesting::removeWindow(maps);
    // After Maps closes, Notes is the only entry left, with its own window and title.
    QCOMPARE(switcher.persistent.rowCount(), 1);
    QCOMPARE(switcher.persistent.windowId(0), notes->windowId());
    QCOMPARE(switcher.at(0, Roles::TitleRole), QStringLiteral("Notes"));
}

void tst_SwitcherModels::moveFindAndSetLauncherItem()
{
    ProcessFixture fixture(QStringLiteral("invokables"));
    const QString elsewhere = TestEnvironment::makeScratchDirectory(QStringLiteral("invokables-elsewhere"));
    LauncherItem mail(fixture.addDesktopEntry("korvo-mail.desktop", "Exec=/usr/bin/korvo-mail"));
    LauncherItem mailElsewhere(fixture.addDesktopEntry("korvo-mail.desktop", "Exec=/usr/bin/korvo-mail", elsewhere));
    LauncherItem notes(fixture.addDesktopEntry("korvo-notes.desktop", "Exec=/usr/bin/korvo-notes"));
    Switcher switcher(fixture);
    // With no rows yet, no cover is found.
    QCOMPARE(switcher.persistent.findCover(&mail), -1);

    QuilletCompositorWindow *running = openWindow(fixture.addProcess({ "/usr/bin/korvo-mail" }));
    switcher.persistent.append(&notes);
    switcher.persistent.append(&mail);
    // Rows: the running mail window, then pending notes, then pending mail.
    QCOMPARE(switcher.persistent.rowCount(), 3);

    QSignalSpy changed(&switcher.persistent, &QAbstractItemModel::dataChanged);
    // A running row can take an item; only the launcher item role is reported.
    switcher.persistent.setLauncherItem(0, &mail);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(2).value<QVector<int>>(), QVector<int> { Roles::LauncherItemRole });
    // Row 3 does not exist, so nothing changes and nothing is emitted.
    switcher.persistent.setLauncherItem(3, &mail);
    QCOMPARE(changed.count(), 1);

    // Rows: 0 running mail, 1 pending notes, 2 pending mail.
    QCOMPARE(switcher.persistent.findCover(&mail), 0);
    QCOMPARE(switcher.persistent.findCover(&mailElsewhere), -1); // another file
    QCOMPARE(switcher.persistent.findInactiveCover(&mail), 2);
    QCOMPARE(switcher.persistent.findInactiveCover(&mailElsewhere), 2); // the same file name
    QCOMPARE(switcher.persistent.findCover(nullptr), -1);
    QCOMPARE(switcher.persistent.findInactiveCover(nullptr), -1);

    QSignalSpy moved(&switcher.persistent, &QAbstractItemModel::rowsMoved);
    // Moving row 0 down to become row 2 reports destination 3, following the rowsMoved convention
    // of counting the destination before the moved row is taken out.
    switcher.persistent.move(0, 2);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().at(4).toInt(), 3); // destination counted before the move
    QCOMPARE(switcher.persistent.windowId(2), running->windowId());
    switcher.persistent.move(2, 0);
    QCOMPARE(moved.last().at(4).toInt(), 0);
    // A move onto the same row, a negative source and destination 3 (past the last row, 2) are all
    // ignored without a signal.
    switcher.persistent.move(1, 1);
    switcher.persistent.move(-1, 0);
    switcher.persistent.move(0, 3);
    QCOMPARE(moved.count(), 2);
    QCOMPARE(switcher.persistent.windowId(0), running->windowId());
    // An index past the end reports window id 0.
    QCOMPARE(switcher.persistent.windowId(3), 0);
}

void tst_SwitcherModels::cleanupPending()
{
    ProcessFixture fixture(QStringLiteral("cleanup"));
    LauncherItem launchable(fixture.addDesktopEntry("mail.desktop", "Exec=/usr/bin/korvo-mail"));
    LauncherItem withoutCommand(fixture.addDesktopEntry("notes.desktop", QByteArray()));
    auto *destroyed = new LauncherItem(fixture.addDesktopEntry("maps.desktop", "Exec=/usr/bin/korvo-maps"));
    Switcher switcher(fixture);
    openWindow(fixture.addProcess({ "/usr/bin/korvo-clock" })); // running, without launcher item
    // Rows after this: 0 running clock window without item, 1 null item, 2 entry without Exec, 3
    // launchable mail, 4 an item about to be deleted.
    switcher.persistent.append(nullptr);
    switcher.persistent.append(&withoutCommand);
    switcher.persistent.append(&launchable);
    switcher.persistent.append(destroyed);
    delete destroyed;
    // The deleted item leaves its row holding null rather than a dangling pointer.
    QCOMPARE(switcher.launcherItemAt(4), nullptr);

    QSignalSpy itemCountChanged(&switcher.persistent, &PersistentSwitcherModel::itemCountChanged);
    // Per the results, pending rows without an item or without a command to launch are removed;
    // the running row and the launchable entry stay, and a single count change covers the whole
    // cleanup.
    switcher.persistent.cleanupPending();
    QCOMPARE(switcher.persistent.rowCount(), 2);
    QCOMPARE(switcher.at(0, Roles::RunningRole), true);
    QCOMPARE(switcher.launcherItemAt(1), &launchable);
    QCOMPARE(itemCountChanged.count(), 1);

    // Nothing is left to remove, so no signal fires.
    switcher.persistent.cleanupPending();
    QCOMPARE(itemCountChanged.count(), 1);
    switcher.persistent.remove(1);
    // Row 1 is the launchable entry; row 5 does not exist and is ignored.
    switcher.persistent.remove(5);
    QCOMPARE(switcher.persistent.rowCount(), 1);
    QCOMPARE(itemCountChanged.count(), 2);
}

void tst_SwitcherModels::sourceMustBeASwitcherModel()
{
    QStringListModel list({ "a", "b" });
    PersistentSwitcherModel model;
    QAbstractItemModelTester tester(&model);
    QSignalSpy modelChanged(&model, &PersistentSwitcherModel::modelChanged);
    QTest::ignoreMessage(QtWarningMsg, "PersistentSwitcherModel expects a SwitcherModel model type");
    // A source of another type is refused with a warning. The model stays without a source and
    // empty, yet modelChanged still fires once; setting null when the model is already null emits
    // nothing more.
    model.setModel(&list);
    QCOMPARE(model.model(), nullptr);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(modelChanged.count(), 1);
    model.setModel(nullptr);
    QCOMPARE(modelChanged.count(), 1);
}

QTEST_MAIN(tst_SwitcherModels)

#include "tst_switchermodels.moc"
