/*
 * Checks the home startup steps one at a time against scratch directories, settings keys and
 * environment variables, then the full run and what the shell it builds shows. Every case shares
 * the one HomeApplication and QML engine created in main, so context properties, settings and
 * objects left by one case stay visible to the next. Settings go through MGConfItem. Whether
 * anything was written is read from the modification time of the dconf user database. The
 * status-indicator and shell cases use the windows and children that startsUpInOrder's run
 * created; QTest runs the slots in declaration order, so run has already happened by then.
 */
#include "dbusmock.h"
#include "homeapplication.h"
#include "homestartup.h"
#include "homewindow.h"
#include "lockscreen.h"
#include "mgconfitem.h"
#include "testenvironment.h"
#include "topmenuwindow.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLocalServer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Keys under the home settings path that the cases set before creating HomeStartup, or read back
// after it.
const QString ShortcutsKey = QStringLiteral("/desktop/quillet-korvo-home/lock_screen_shortcuts");
const QString AutoPinKey = QStringLiteral("/desktop/quillet-korvo-home/auto_pin_request");
const QString FakeOperatorKey = QStringLiteral("/desktop/quillet-korvo-home/fake_operator");

// Paths below a fresh scratch directory: control-group files that exist, an empty home.
HomeStartup::Paths scratchPaths(const QString &name)
{
    // Only home is created. The two tasks paths name files directly in the scratch root, so the
    // code under test can create them there, while controlGroups appends a missing subdirectory to
    // make opening fail.
    const QString root = TestEnvironment::makeScratchDirectory(name);
    QDir(root).mkpath(QStringLiteral("home"));
    HomeStartup::Paths paths;
    paths.noSwappingTasks = root + QStringLiteral("/noswapping-tasks");
    paths.interactiveTasks = root + QStringLiteral("/interactive-tasks");
    paths.homeDirectory = root + QStringLiteral("/home");
    return paths;
}

QString markerPath(const HomeStartup::Paths &paths)
{
    // The startup wizard's marker in the home directory. Its presence, together with the clock set
    // in startupWizardMarker, decides whether the install counts as recent.
    return paths.homeDirectory + QStringLiteral("/.korvo-startupwizard-usersession-done");
}

// dconf-service rewrites the user database on every write, even of an equal value.
QDateTime databaseWriteTime()
{
    // Compared before and after a step to tell whether HomeStartup wrote the settings at all,
    // which a value check alone can't show when the written value equals the stored one.
    return QFileInfo(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/dconf/user")).lastModified();
}

uint modeOf(const QString &path)
{
    struct stat info;
    // lstat reports the entry itself, so a symlink gives the link's own mode. Masking with 07777
    // keeps the permission, setuid, setgid and sticky bits and drops the file-type bits; 0 means
    // the path could not be read.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

} // namespace

// The visible items below `root` with the object name, in item order.
QList<QQuickItem *> visibleItemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    // An invisible item cuts off its whole subtree. Parents come before their children, so the
    // result follows the item tree depth-first.
    if (!root || !root->isVisible())
        return found;
    if (root->objectName() == name)
        found.append(root);
    for (QQuickItem *child : root->childItems())
        found += visibleItemsNamed(child, name);
    return found;
}

QStringList textsOf(const QList<QQuickItem *> &items)
{
    QStringList texts;
    for (QQuickItem *item : items)
        texts.append(item->property("text").toString());
    return texts;
}

QStringList entryPathsOf(const QList<QQuickItem *> &items)
{
    QStringList paths;
    for (QQuickItem *item : items)
        paths.append(item->property("entryPath").toString());
    return paths;
}

class tst_HomeStartup : public QObject
{
    Q_OBJECT

public:
    // The application lives on main's stack and outlives the test object; every case uses its
    // engine and its children.
    explicit tst_HomeStartup(HomeApplication *application)
        : m_application(application)
    {
    }

private slots:
    void controlGroups_data();
    void controlGroups();
    void startupWizardMarker_data();
    void startupWizardMarker();
    void lockScreenShortcuts_data();
    void lockScreenShortcuts();
    void fakeOperator_data();
    void fakeOperator();
    void compositorSocket_data();
    void compositorSocket();
    void startsUpInOrder();
    void qmlSeesTheRegisteredTypes_data();
    void qmlSeesTheRegisteredTypes();
    void homeScreenShowsStatusIndicators();
    void shellShowsShortcutsAndTheDrag();

private:
    HomeApplication *m_application;
};

void tst_HomeStartup::controlGroups_data()
{
    QTest::addColumn<bool>("filesExist");
    QTest::newRow("files present") << true;
    QTest::newRow("files missing") << false;
}

void tst_HomeStartup::controlGroups()
{
    QFETCH(bool, filesExist);
    HomeStartup::Paths paths = scratchPaths(QStringLiteral("cgroups"));
    // The appended /missing/tasks lies under a directory that doesn't exist, so opening fails.
    // ignoreMessage expects the exact warning for each path, and the case fails if either warning
    // is not printed.
    if (!filesExist) {
        paths.noSwappingTasks += QStringLiteral("/missing/tasks");
        paths.interactiveTasks += QStringLiteral("/missing/tasks");
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Could not open %1 for disabling caching").arg(paths.noSwappingTasks)));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Could not open %1 for disabling caching").arg(paths.interactiveTasks)));
    }

    HomeStartup::joinControlGroups(paths);

    for (const QString &tasks : { paths.noSwappingTasks, paths.interactiveTasks }) {
        QFile file(tasks);
        QCOMPARE(file.exists(), filesExist);
        if (filesExist) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            // Each file holds exactly the two characters' worth "0", with no newline after it.
            QCOMPARE(file.readAll(), QByteArray("0"));
        }
    }
}

void tst_HomeStartup::startupWizardMarker_data()
{
    QTest::addColumn<int>("markerAgeDays"); // -1: no marker
    QTest::addColumn<bool>("recentInstall");
    QTest::addColumn<bool>("blanker");
    QTest::addColumn<bool>("autoPinRequest");

    // No marker counts as a recent install and gets a blanker. With a marker, two days is still
    // recent and three is not; in these rows only a found marker leads to an auto-PIN request.
    QTest::newRow("no marker") << -1 << true << true << false;
    QTest::newRow("created two days ago") << 2 << true << false << true;
    QTest::newRow("created three days ago") << 3 << false << false << true;
}

void tst_HomeStartup::startupWizardMarker()
{
    QFETCH(int, markerAgeDays);
    QFETCH(bool, recentInstall);
    QFETCH(bool, blanker);
    QFETCH(bool, autoPinRequest);

    const HomeStartup::Paths paths = scratchPaths(QStringLiteral("marker"));
    if (markerAgeDays >= 0) {
        QFile marker(markerPath(paths));
        // Opening for writing creates the empty marker, stamped now; the QFile closes it at the
        // end of the block.
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    HomeStartup startup(paths);
    // The marker is created now; the clock runs ahead by its age.
    startup.setClock([markerAgeDays] { return QDateTime::currentDateTime().addDays(qMax(markerAgeDays, 0)); });
    // The delay is kept short so the QTRY_VERIFY below, which waits up to 5 seconds by default,
    // sees the hide.
    startup.setBlankerHideDelay(50);

    QQmlEngine *engine = m_application->engine();
    startup.publishRecentInstall(engine);
    startup.createStartupBlanker(engine);
    startup.storeAutoPinRequest();

    // Read back from the shared engine's root context, where publishRecentInstall put it; later
    // cases see the last value set here.
    const QVariant published = engine->rootContext()->contextProperty(QStringLiteral("isRecentInstall"));
    QCOMPARE(published, QVariant(recentInstall));
    QCOMPARE(startup.isRecentInstall(), recentInstall);
    QCOMPARE(startup.startupBlanker() != nullptr, blanker);
    if (blanker) {
        auto *window = qobject_cast<QWindow *>(startup.startupBlanker());
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QTRY_VERIFY(!window->isVisible()); // hide() after the (shortened) delay
        // The case deletes the blanker window itself so it doesn't remain in the shared
        // application after this row.
        delete window;
    }
    // A fresh MGConfItem reads the stored value rather than anything held by HomeStartup.
    QCOMPARE(MGConfItem(AutoPinKey).value(), QVariant(autoPinRequest));
}

void tst_HomeStartup::lockScreenShortcuts_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("written");

    const QString camera = QStringLiteral("/usr/share/applications/camera.desktop");
    // Only entries ending in lower-case .desktop survive: the binary path and clock.DESKTOP are
    // dropped, so the match is case-sensitive, and the shorter list is written back.
    QTest::newRow("mixed list") << QVariant(QStringList { camera, QStringLiteral("/usr/bin/camera"),
                                                         QStringLiteral("/usr/share/applications/clock.DESKTOP") })
                                << QVariant(QStringList { camera }) << true;
    // A list that needs no change, duplicates included, is not written, which the unchanged
    // database time stamp shows.
    QTest::newRow("all desktop entries") << QVariant(QStringList { camera, camera }) << QVariant(QStringList { camera, camera })
                                         << false;
    // An unset key stays unset and is not written either.
    QTest::newRow("unset") << QVariant() << QVariant() << false;
}

void tst_HomeStartup::lockScreenShortcuts()
{
    QFETCH(QVariant, stored);
    QFETCH(QVariant, expected);
    QFETCH(bool, written);

    MGConfItem shortcuts(ShortcutsKey);
    shortcuts.set(stored);
    // sync pushes the row's own setup write out before the time stamp is taken, so it isn't
    // counted as a write by HomeStartup.
    shortcuts.sync();
    const QDateTime before = databaseWriteTime();
    QTest::qWait(20); // the database's time stamp must be able to move

    HomeStartup startup(scratchPaths(QStringLiteral("shortcuts")));
    startup.rewriteLockScreenShortcuts();
    // Flushes anything HomeStartup wrote before the value and the time stamp are checked.
    shortcuts.sync();

    QCOMPARE(MGConfItem(ShortcutsKey).value(), expected);
    QCOMPARE(databaseWriteTime() != before, written);
}

void tst_HomeStartup::fakeOperator_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("published");

    QTest::newRow("unset") << QVariant() << "";
    QTest::newRow("set") << QVariant(QStringLiteral("Velmora Mobile")) << "Velmora Mobile";
}

void tst_HomeStartup::fakeOperator()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, published);

    MGConfItem item(FakeOperatorKey);
    item.set(stored);
    item.sync();

    HomeStartup startup(scratchPaths(QStringLiteral("operator")));
    // Published into the shared engine's root context, so later rows overwrite the same property.
    startup.publishFakeOperator(m_application->engine());
    const QVariant value = m_application->engine()->rootContext()->contextProperty(QStringLiteral("fakeOperator"));
    QCOMPARE(value.userType(), int(QMetaType::QString)); // a string even when unset, never undefined
    QCOMPARE(value.toString(), published);
}

void tst_HomeStartup::compositorSocket_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("withDisplay");
    QTest::addColumn<uint>("expectedMode");

    // Only a real socket named by WAYLAND_DISPLAY is widened to 0770. Without the variable, or
    // when the name is a symlink, the socket keeps 0700, and a regular file keeps 0600.
    QTest::newRow("own socket") << "socket" << true << 0770u;
    QTest::newRow("no WAYLAND_DISPLAY") << "socket" << false << 0700u;
    QTest::newRow("link to a socket") << "link" << true << 0700u;
    QTest::newRow("regular file") << "file" << true << 0600u;
}

void tst_HomeStartup::compositorSocket()
{
    QFETCH(QString, kind);
    QFETCH(bool, withDisplay);
    QFETCH(uint, expectedMode);

    const QString directory = TestEnvironment::makeScratchDirectory(QStringLiteral("runtime"));
    QLocalServer server;
    // UserAccessOption limits the socket to its owner; setPermissions then sets exactly 0700, the
    // mode the unchanged rows expect.
    server.setSocketOptions(QLocalServer::UserAccessOption);
    QVERIFY(server.listen(directory + QStringLiteral("/wayland-socket")));
    QVERIFY(QFile::setPermissions(server.fullServerName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // target is the entry whose mode is checked: the socket itself in the socket and link rows,
    // the regular file in the file row.
    QString target = server.fullServerName();
    QString display = QStringLiteral("wayland-socket");
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(server.fullServerName(), directory + QStringLiteral("/wayland-link")));
        display = QStringLiteral("wayland-link");
    } else if (kind == QLatin1String("file")) {
        QFile file(directory + QStringLiteral("/wayland-file"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        target = file.fileName();
        display = QStringLiteral("wayland-file");
    }

    // Both variables are set before the call, since the display name given here is only a file
    // name inside directory.
    qputenv("XDG_RUNTIME_DIR", directory.toUtf8());
    if (withDisplay)
        qputenv("WAYLAND_DISPLAY", display.toUtf8());
    else
        qunsetenv("WAYLAND_DISPLAY");

    HomeStartup(scratchPaths(QStringLiteral("socket"))).openCompositorSocket();
    // Unset again so the scratch display name does not carry over into later cases in this
    // process.
    qunsetenv("WAYLAND_DISPLAY");
    QCOMPARE(modeOf(target), expectedMode);
}

void tst_HomeStartup::startsUpInOrder()
{
    const HomeStartup::Paths paths = scratchPaths(QStringLiteral("full"));
    HomeStartup startup(paths);
    // run builds the whole shell inside the shared application; the later cases read the windows
    // and children it leaves behind.
    startup.run(m_application);

    QCOMPARE(qgetenv("QT_WAYLAND_DISABLE_WINDOWDECORATION"), QByteArray("1"));
    QCOMPARE(qgetenv("EGL_PLATFORM"), QByteArray("wayland"));
    HomeWindow *home = m_application->mainWindowInstance();
    QVERIFY(home);
    QVERIFY(home->isVisible());
    QVERIFY(home->rootObject());
    QVERIFY(home->rootObject()->findChild<QObject *>(QStringLiteral("clock")));

    // The shell windows, launcher first and lock screen last.
    QStringList titles;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        // Only presence is checked; on failure the message lists the titles that were found.
        if (window->isVisible() && window != home)
            titles.append(window->title());
    }
    for (const QString &title : { QStringLiteral("Launcher"), QStringLiteral("TopMenu"), QStringLiteral("Events"),
                                  QStringLiteral("Lock Screen") })
        QVERIFY2(titles.contains(title), qPrintable(titles.join(QLatin1Char(','))));

    // The screenshot service and the storage device listener come right after the application
    // object, the agents after the shell windows, in their order; all are the application's children.
    const QStringList expected { "ScreenshotDBusService", "StorageDeviceListener", "LauncherView", "LockScreen",
                                 "SettingsUpdater", "DiskSpaceWatcher", "OfonoErrorNotification", "NfcAgent", "USBModeAgent",
                                 "OpenFileAgent" };
    QStringList order;
    // children() keeps the order in which objects were parented. Filtering it down to the expected
    // class names therefore gives their creation order; other children are ignored, and a
    // duplicate would make the comparison fail.
    for (QObject *child : m_application->children()) {
        const QString name = QString::fromLatin1(child->metaObject()->className());
        if (expected.contains(name))
            order.append(name);
    }
    QCOMPARE(order, expected);
    // run also takes this name on the session bus.
    QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.tavimobile.quillet")));
}

void tst_HomeStartup::qmlSeesTheRegisteredTypes_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("error");

    QTest::newRow("Desktop singleton") << "import com.korvo.quillet 0.1\nimport QtQuick 2.6\nItem { property bool b: Desktop.locked }" << "";
    QTest::newRow("ConnectionManager singleton") << "import com.korvo.quillet 0.1\nimport QtQuick 2.6\nItem { property bool b: ConnectionManager.busy }" << "";
    QTest::newRow("CoverActionModel") << "import com.korvo.coveractions 0.1\nCoverActionModel {}" << "";
    QTest::newRow("switcher stack") << "import com.korvo.quillet 0.1\nimport QtQml 2.2\n"
                                       "QtObject { property var mru: MruSortedModel { model: persistent }\n"
                                       "  property var persistent: PersistentSwitcherModel { model: switcher }\n"
                                       "  property var switcher: SwitcherModel { excludedItems: []; partnerspaces: null } }" << "";
    QTest::newRow("WindowCache") << "import com.korvo.quillet 0.1\nimport QtQuick 2.6\n"
                                    "WindowCache { applicationId: 'viewer'; orientation: Qt.LandscapeOrientation }" << "";
    QTest::newRow("VoicecallAgent") << "import com.korvo.quillet 0.1\nimport QtQml 2.2\n"
                                       "QtObject { property var agent: VoicecallAgent { onDialNumber: {} } }" << "";
    QTest::newRow("status monitors") << "import com.korvo.quillet 0.1\nimport QtQml 2.2\n"
                                        "QtObject { property var l: LocationStatus {}\n"
                                        "  property var n: NetworkTrafficMonitor { interval: 1 }\n"
                                        "  property var t: TimedStatus {}\n"
                                        "  property bool fix: l.state === LocationStatus.Fix }" << "";
    QTest::newRow("KorvoSystemInfo singleton") << "import com.korvo.quillet 0.1\nimport QtQml 2.2\n"
                                                  "QtObject { property string name: KorvoSystemInfo.desktopNameForPid(-1) }" << "";
    QTest::newRow("CoverControl singleton") << "import com.korvo.quillet 0.1\nimport QtQml 2.2\n"
                                               "QtObject { Component.onCompleted: CoverControl.status = 1 }" << "";
    QTest::newRow("shortcut and utility types") << "import com.korvo.quillet 0.1\nimport QtQuick 2.6\n"
                                                   "Item { property var s: Shortcuts {}\n"
                                                   "  property var l: Latch { latchOn: false }\n"
                                                   "  property var k: ShutterKeyHandler {}\n"
                                                   "  property var f: FileUtils {}\n"
                                                   "  property var a: AmbienceInstallModel {}\n"
                                                   "  property bool u: AppControl.isUninstallable('x.desktop')\n"
                                                   "  property int t: WindowType.Camera\n"
                                                   "  MultiPointTouchDrag { fingers: 3 }\n"
                                                   "  Component.onCompleted: RemoteAction.invoke('org.example.None', '/', '', 'Ping', []) }" << "";
    // The drag type is also registered under version 0.0 of the module.
    QTest::newRow("MultiPointTouchDrag under 0.0") << "import com.korvo.quillet 0.0\nimport QtQuick 2.6\nMultiPointTouchDrag {}" << "";
    // WindowType can be read as a namespace, as the row above does with WindowType.Camera, but not
    // created.
    QTest::newRow("WindowType is a namespace") << "import com.korvo.quillet 0.1\nWindowType {}" << "Namespace";
    // CoverActionModel is only available through the coveractions import.
    QTest::newRow("CoverActionModel is not in the home module") << "import com.korvo.quillet 0.1\nCoverActionModel {}"
                                                                << "CoverActionModel is not a type";
}

void tst_HomeStartup::qmlSeesTheRegisteredTypes()
{
    QFETCH(QString, document);
    QFETCH(QString, error);

    QQmlComponent component(m_application->engine());
    // The document is given inline; the URL names it in error messages and for resolving relative
    // paths.
    component.setData(document.toUtf8(), QUrl(QStringLiteral("file:///tst_types.qml")));
    // create() gives ownership to the caller, so unique_ptr deletes each row's object when the row
    // ends.
    std::unique_ptr<QObject> object(component.create());
    if (error.isEmpty()) {
        QVERIFY2(object, qPrintable(component.errorString()));
    } else {
        QVERIFY(!object);
        // An empty error column means the document must create; otherwise creation must fail with
        // the text somewhere in errorString.
        QVERIFY2(component.errorString().contains(error), qPrintable(component.errorString()));
    }
}

// The home screen's top bar shows what the time daemon says, once it says something.
void tst_HomeStartup::homeScreenShowsStatusIndicators()
{
    // startsUpInOrder, declared earlier and so run earlier, has already checked that this window
    // is shown and has a root object.
    QObject *home = m_application->mainWindowInstance()->rootObject();
    QVERIFY(home);
    QObject *indicators = home->findChild<QObject *>(QStringLiteral("statusIndicators"));
    QVERIFY(indicators);
    for (const char *name : { "locationIndicator", "trafficIndicator", "alarmIndicator" })
        QVERIFY2(indicators->findChild<QObject *>(QLatin1String(name)), name);
    QObject *alarm = indicators->findChild<QObject *>(QStringLiteral("alarmIndicator"));
    // The alarm indicator starts off, before the time daemon has said anything.
    QCOMPARE(alarm->property("active").toBool(), false);

    // The mock takes the time daemon's name on the system bus. Emitting alarm_present_changed with
    // true must switch the indicator on, and QTRY_COMPARE waits for the signal to arrive.
    DBusMock timed(DBusMock::SystemBus);
    QVERIFY(timed.start(QStringLiteral("com.nokia.time"), QStringLiteral("/com/nokia/time"), QStringLiteral("com.nokia.time")));
    QVERIFY(timed.emitSignal(QStringLiteral("/com/nokia/time"), QStringLiteral("com.nokia.time"),
                             QStringLiteral("alarm_present_changed"), QStringLiteral("b"), { true }));
    QTRY_COMPARE(alarm->property("active").toBool(), true);
}

// The reference shell shows the lock-screen shortcuts as launcher items, the top menu's list,
// and a shade that follows a three-finger drag on the home screen.
void tst_HomeStartup::shellShowsShortcutsAndTheDrag()
{
    const QString directory = TestEnvironment::makeScratchDirectory(QStringLiteral("shell-apps"));
    const QString desktop = directory + "/clock.desktop";
    QFile file(desktop);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The icon is named, not drawn: an image the software renderer uploads outlives the test's
    // windows and would read as a leak.
    file.write("[Desktop Entry]\nType=Application\nName=<b>Clock</b>\nIcon=" + directory.toUtf8()
               + "/clock.png\nExec=/bin/true\n");
    file.close();
    // The first entry is a settings path, not a desktop file, and only the desktop file shows up
    // as a lock-screen shortcut below.
    MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/lock_screen_shortcuts"))
        .set(QStringList { QStringLiteral("system_settings/connectivity/wlan/enable_switch"), desktop });

    LockScreen *lockScreen = m_application->findChild<LockScreen *>();
    QVERIFY(lockScreen);
    QQuickItem *lockRoot = lockScreen->window()->contentItem();
    // QTRY_COMPARE waits while the lock screen picks up the changed key.
    QTRY_COMPARE(textsOf(visibleItemsNamed(lockRoot, QStringLiteral("lockScreenShortcutName"))),
                 QStringList { QStringLiteral("<b>Clock</b>") });
    QCOMPARE(visibleItemsNamed(lockRoot, QStringLiteral("lockScreenShortcutName")).first()->property("textFormat").toInt(),
             0); // Text.PlainText
    // The absolute Icon path arrives as a file URL, even though no such image exists on disk.
    QCOMPARE(visibleItemsNamed(lockRoot, QStringLiteral("lockScreenShortcutIcon")).first()->property("source").toUrl(),
             QUrl::fromLocalFile(directory + "/clock.png"));

    TopMenuWindow *topMenu = m_application->findChild<TopMenuWindow *>();
    QVERIFY(topMenu);
    QQuickItem *menuRoot = topMenu->window()->contentItem();
    const QStringList stored = MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/topmenu_shortcuts")).value().toStringList();
    QVERIFY(!stored.isEmpty()); // the defaults the settings updater stored at start-up
    // The shipped settings entries of the stored paths: switches and sliders, then actions.
    QTRY_COMPARE(entryPathsOf(visibleItemsNamed(menuRoot, QStringLiteral("topMenuShortcut"))), stored);
    QVERIFY(textsOf(visibleItemsNamed(menuRoot, QStringLiteral("topMenuShortcut"))).contains(QStringLiteral("Bluetooth")));
    // "a" names no settings entry and shows nothing, so two texts remain, in the order given.
    MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/topmenu_shortcuts"))
        .set(QStringList { "a", "system_settings/look_and_feel/topmenu/actions/set_an_alarm",
                           "system_settings/connectivity/wlan/enable_switch" });
    QTRY_COMPARE(textsOf(visibleItemsNamed(menuRoot, QStringLiteral("topMenuShortcut"))),
                 (QStringList { "Set an alarm", "WLAN" }));
    // The settings page lists the system settings by section.
    QVERIFY(textsOf(visibleItemsNamed(menuRoot, QStringLiteral("settingsPageEntry"))).contains(QStringLiteral("Connectivity › WLAN")));

    HomeWindow *home = m_application->mainWindowInstance();
    QQuickItem *homeRoot = home->contentItem();
    QTouchDevice *touch = QTest::createTouchDevice();
    // No shade is shown before a drag starts.
    QVERIFY(visibleItemsNamed(homeRoot, QStringLiteral("threeFingerShade")).isEmpty());
    // Three fingers are pressed 50 apart, then all move down by 50 twice. The shade ends up 50
    // tall, not the full 100 of travel, and the check allows 0.01 for rounding.
    QTest::touchEvent(home, touch).press(0, QPoint(100, 100)).press(1, QPoint(150, 100)).press(2, QPoint(200, 100));
    QTest::touchEvent(home, touch).move(0, QPoint(100, 150)).move(1, QPoint(150, 150)).move(2, QPoint(200, 150));
    QTest::touchEvent(home, touch).move(0, QPoint(100, 200)).move(1, QPoint(150, 200)).move(2, QPoint(200, 200));
    const QList<QQuickItem *> shade = visibleItemsNamed(homeRoot, QStringLiteral("threeFingerShade"));
    QCOMPARE(shade.size(), 1);
    QVERIFY2(qAbs(shade.first()->height() - 50.0) < 0.01, qPrintable(QString::number(shade.first()->height())));
    QTest::touchEvent(home, touch).release(0, QPoint(100, 200)).release(1, QPoint(150, 200)).release(2, QPoint(200, 200));
    // Releasing all three fingers removes the shade at once, without waiting.
    QVERIFY(visibleItemsNamed(homeRoot, QStringLiteral("threeFingerShade")).isEmpty());
}

int main(int argc, char **argv)
{
    HomeStartup::addQmlDirectory(); // the reference shell of the build tree
    // Created before the test object so the test's pointer stays valid for the whole of qExec.
    HomeApplication application(argc, argv, QString());
    tst_HomeStartup test(&application);
    // qExec runs the slots in declaration order, so the later shell cases find what
    // startsUpInOrder built.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_homestartup.moc"
