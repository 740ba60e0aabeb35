// Shortcut lists against real dconf and a mock oFono on the private system bus: the masked
// settings and top-menu defaults with and without a modem and under each policy, the stored
// lock-screen order, and the small file helpers over scratch files.
#include "accesspolicy.h"
#include "appcontrol.h"
#include "dbusmock.h"
#include "fileutils.h"
#include "launcheritem.h"
#include "launcherwatchermodel.h"
#include "mdconfgroup.h"
#include "mgconfitem.h"
#include "qofonoextmodemmanager.h"
#include "settingsblocker.h"
#include "settingsupdater.h"
#include "shortcuts.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {

// Every constant below is a shortcut entry as stored in the lists: settings pages and switches are
// relative paths, Messages is a relative application entry, and Camera and Browser are absolute
// desktop file paths.
const QString Mobile = QStringLiteral("system_settings/connectivity/mobile");
const QString Context = QStringLiteral("system_settings/connectivity/mobile/context0");
const QString Hotspot = QStringLiteral("system_settings/connectivity/tethering/wlan_hotspot_switch");
const QString Messages = QStringLiteral("applications/korvo-messages.desktop");
const QString Flashlight = QStringLiteral("system_settings/look_and_feel/events/flashlight/enable_switch");
const QString Selfie = QStringLiteral("system_settings/look_and_feel/topmenu/actions/take_a_selfie");
const QString Camera = QStringLiteral("/usr/share/applications/korvo-camera.desktop");
const QString Browser = QStringLiteral("/usr/share/applications/velmora-browser.desktop");
const QString WebSearch = QStringLiteral("system_settings/look_and_feel/topmenu/actions/search_the_web");

// The masked list expected when no modem is present. QCOMPARE checks lists element by element, so
// this order is the order the updater is expected to write.
const QStringList ModemEntries { Mobile, QStringLiteral("system_settings/security/pin_code"),
                                 QStringLiteral("system_settings/connectivity/tethering"), Context, Hotspot, Messages };
// Masked when the camera policy key is false, in this order.
const QStringList CameraEntries { Flashlight, Selfie,
                                  QStringLiteral("/usr/share/applications/korvo-camera-viewfinder.desktop"), Camera };
// Masked when the browser policy key is false.
const QStringList BrowserEntries { Browser, WebSearch };

// Keys are built by plain concatenation with a name, so the trailing slash is needed to land
// inside the group.
const QString Group = QStringLiteral("/desktop/quillet-korvo-home/");

// Takes the list by value and removes every occurrence of each removed entry, keeping the rest in
// order. Tests use it to derive the expected top menu, for example the defaults minus
// BrowserEntries when only the browser is forbidden.
QStringList without(QStringList list, const QStringList &removed)
{
    for (const QString &entry : removed)
        list.removeAll(entry);
    return list;
}

// A fresh item per call, so each check reads what is in dconf at that moment rather than a value
// held by an item the test created earlier.
QVariant stored(const QString &key)
{
    return MGConfItem(key).value();
}

} // namespace

// Shares one mock oFono service and the modem manager singleton across all test functions;
// m_hasModem mirrors what the mock has been told so that modem changes are only requested when the
// state differs.
class tst_Shortcuts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void maskedSettingsAndTopMenuDefaults_data();
    void maskedSettingsAndTopMenuDefaults();
    void aStoredTopMenuIsTheUsersChoice();
    void blockedListFollowsModemsAndPolicy();
    void storingWatcherOrder_data();
    void storingWatcherOrder();
    void shortcutsFollowTheWatcher();
    void isDesktopFile_data();
    void isDesktopFile();
    void uniqueFileName_data();
    void uniqueFileName();
    void isUninstallable_data();
    void isUninstallable();

private:
    bool setModem(bool present);

    // Lives for the whole run and is stopped in cleanupTestCase.
    std::unique_ptr<DBusMock> m_ofono;
    QSharedPointer<QOfonoExtModemManager> m_modems;
    // Starts false to match the "no_modem" template that initTestCase starts.
    bool m_hasModem = false;
};

// Adds or removes the single modem "ril_0" through the mock's control methods. It returns true at
// once when nothing would change and false when the mock call is not answered with a reply.
// Otherwise it waits up to ten seconds for the manager's modem list to agree. m_hasModem is
// updated before that wait, so it still holds the requested state when the wait times out.
bool tst_Shortcuts::setModem(bool present)
{
    if (present == m_hasModem)
        return true;
    const QDBusMessage reply = present ? m_ofono->mockCall("/", "AddModem", { QStringLiteral("ril_0"), QVariantMap() })
                                       : m_ofono->mockCall("/", "RemoveModem", { QStringLiteral("ril_0") });
    if (reply.type() != QDBusMessage::ReplyMessage)
        return false;
    m_hasModem = present;
    // The list is expected to be non-empty exactly when present is true:
    // availableModems().isEmpty() != present holds for a filled list with present, and for an
    // empty one without.
    return QTest::qWaitFor([&] { return m_modems->availableModems().isEmpty() != present; }, 10000);
}

// The manager must report ready, and the list must be empty, before any test runs; otherwise
// m_hasModem (false) would not match the bus.
void tst_Shortcuts::initTestCase()
{
    m_ofono.reset(new DBusMock(DBusMock::SystemBus));
    QVERIFY(m_ofono->startTemplate(TestEnvironment::harnessDirectory() + QStringLiteral("/ofono_modems.py"),
                                   QStringLiteral("{\"no_modem\": true}")));
    m_modems = QOfonoExtModemManager::instance();
    QTRY_VERIFY_WITH_TIMEOUT(m_modems->ready(), 10000);
    QVERIFY(m_modems->availableModems().isEmpty());
}

// Each test starts with no modem and every key it reads or writes unset, so a SettingsUpdater
// built in the test computes from the defaults and policy rather than from an earlier test's
// results.
void tst_Shortcuts::init()
{
    QVERIFY(setModem(false));
    for (const QString &key : { Velmora::AccessPolicy::cameraKey(), Velmora::AccessPolicy::browserKey(),
                                SettingsBlocker::maskedSettingsKey(), SettingsBlocker::lockscreenShortcutsKey(),
                                Group + "topmenu_shortcuts", Group + "topmenu_shortcuts_user",
                                Group + "topmenu_shortcuts_enabled" }) {
        MGConfItem item(key);
        item.unset();
        // Flushes the unset to dconf before the test constructs objects that read these keys.
        item.sync();
    }
}

void tst_Shortcuts::cleanupTestCase()
{
    // Drops the manager reference before the mock service it talks to is stopped.
    m_modems.reset();
    m_ofono.reset();
}

void tst_Shortcuts::maskedSettingsAndTopMenuDefaults_data()
{
    // Each row sets the modem state and both policy flags, then gives the masked list the updater
    // should store. The last row shows that the three groups are concatenated in modem, camera,
    // browser order.
    QTest::addColumn<bool>("modem");
    QTest::addColumn<bool>("camera");
    QTest::addColumn<bool>("browser");
    QTest::addColumn<QStringList>("masked");

    QTest::newRow("no modem") << false << true << true << ModemEntries;
    QTest::newRow("modem") << true << true << true << QStringList();
    QTest::newRow("modem, camera forbidden") << true << false << true << CameraEntries;
    QTest::newRow("modem, browser forbidden") << true << true << false << BrowserEntries;
    QTest::newRow("nothing allowed") << false << false << false << (ModemEntries + CameraEntries + BrowserEntries);
}

// Modem and policy are set before the SettingsUpdater is constructed, and its results are read
// right after construction without waiting. The top menu is expected to be the defaults minus the
// masked entries, marked as not chosen by the user and enabled.
void tst_Shortcuts::maskedSettingsAndTopMenuDefaults()
{
    QFETCH(bool, modem);
    QFETCH(bool, camera);
    QFETCH(bool, browser);
    QFETCH(QStringList, masked);

    QVERIFY(setModem(modem));
    // An allowed policy is only ever left unset by init, so these rows also show that an unset key
    // counts as allowed.
    if (!camera)
        MGConfItem(Velmora::AccessPolicy::cameraKey()).set(false);
    if (!browser)
        MGConfItem(Velmora::AccessPolicy::browserKey()).set(false);

    SettingsUpdater updater;
    QCOMPARE(stored(SettingsBlocker::maskedSettingsKey()).toStringList(), masked);
    QCOMPARE(stored(Group + "topmenu_shortcuts").toStringList(),
             without(SettingsUpdater::defaultTopMenuShortcuts(), masked));
    QCOMPARE(stored(Group + "topmenu_shortcuts_user"), QVariant(false));
    QCOMPARE(stored(Group + "topmenu_shortcuts_enabled"), QVariant(true));
}

// A top menu already stored before the updater starts is treated as the user's: the updater marks
// it as user-chosen and leaves both the list and the enabled flag as written.
void tst_Shortcuts::aStoredTopMenuIsTheUsersChoice()
{
    const QStringList chosen { Flashlight, Mobile };
    MGConfItem(Group + "topmenu_shortcuts").set(chosen);
    MGConfItem(Group + "topmenu_shortcuts_enabled").set(false);

    SettingsUpdater updater;
    QCOMPARE(stored(Group + "topmenu_shortcuts_user"), QVariant(true));
    QCOMPARE(stored(Group + "topmenu_shortcuts").toStringList(), chosen);
    QCOMPARE(stored(Group + "topmenu_shortcuts_enabled"), QVariant(false));

    // A modem arriving changes the blocked list, not the user's choice.
    QVERIFY(setModem(true));
    // QTRY because the modem reaches the updater only through the manager's signals. With camera
    // and browser unset, nothing stays masked once the modem exists.
    QTRY_COMPARE(stored(SettingsBlocker::maskedSettingsKey()).toStringList(), QStringList());
    // The masked list changed, but the user's list keeps Mobile and Flashlight exactly as chosen.
    QCOMPARE(stored(Group + "topmenu_shortcuts").toStringList(), chosen);
}

// Every change of the blocked list reaches the masked settings, the top menu and, when the
// visible lock-screen list changes with it, the lock screen.
void tst_Shortcuts::blockedListFollowsModemsAndPolicy()
{
    // Messages and Mobile are masked while no modem exists, so only Browser and Camera are visible
    // at first. The stored list keeps all four, which is why they reappear in their old places
    // once a modem arrives.
    MGConfItem(SettingsBlocker::lockscreenShortcutsKey()).set(QStringList { Messages, Browser, Camera, Mobile });
    // The updater writes the masked and top-menu keys; the blocker exposes the visible lock-screen
    // list and both signals. Each of the four changes below is expected to raise each signal count
    // by exactly one.
    SettingsUpdater updater;
    SettingsBlocker blocker;
    QSignalSpy blockedChanged(&blocker, &SettingsBlocker::blockedShortcutsChanged);
    QSignalSpy shortcutsChanged(&blocker, &SettingsBlocker::lockscreenShortcutsChanged);
    QCOMPARE(blocker.lockscreenShortcuts(), (QStringList { Browser, Camera }));

    // A modem unmasks every modem entry. The whole stored order becomes visible, and the top menu
    // returns to the full defaults.
    QVERIFY(setModem(true));
    QTRY_COMPARE(blockedChanged.count(), 1);
    QCOMPARE(shortcutsChanged.count(), 1);
    QCOMPARE(blocker.lockscreenShortcuts(), (QStringList { Messages, Browser, Camera, Mobile }));
    QCOMPARE(stored(SettingsBlocker::maskedSettingsKey()).toStringList(), QStringList());
    QTRY_COMPARE(stored(Group + "topmenu_shortcuts").toStringList(), SettingsUpdater::defaultTopMenuShortcuts());

    // Only Browser leaves the visible list; the masked list becomes BrowserEntries alone because
    // the modem is present.
    MGConfItem(Velmora::AccessPolicy::browserKey()).set(false);
    QTRY_COMPARE(blockedChanged.count(), 2);
    QCOMPARE(shortcutsChanged.count(), 2);
    QCOMPARE(blocker.lockscreenShortcuts(), (QStringList { Messages, Camera, Mobile }));
    QCOMPARE(stored(SettingsBlocker::maskedSettingsKey()).toStringList(), BrowserEntries);

    MGConfItem(Velmora::AccessPolicy::cameraKey()).set(false);
    QTRY_COMPARE(blockedChanged.count(), 3);
    QCOMPARE(shortcutsChanged.count(), 3);
    QCOMPARE(blocker.lockscreenShortcuts(), (QStringList { Messages, Mobile }));
    // The top menu loses both the camera and the browser groups, taken out of the defaults in one
    // pass.
    QTRY_COMPARE(stored(Group + "topmenu_shortcuts").toStringList(),
                 without(SettingsUpdater::defaultTopMenuShortcuts(), CameraEntries + BrowserEntries));

    // Without a modem, Messages and Mobile are masked again, and every visible entry is now
    // blocked.
    QVERIFY(setModem(false));
    QTRY_COMPARE(blockedChanged.count(), 4);
    QCOMPARE(shortcutsChanged.count(), 4);
    QCOMPARE(blocker.lockscreenShortcuts(), QStringList());
    QCOMPARE(stored(SettingsBlocker::maskedSettingsKey()).toStringList(),
             ModemEntries + CameraEntries + BrowserEntries);
}

void tst_Shortcuts::storingWatcherOrder_data()
{
    // S is a settings entry that is never blocked here, and D1 to D3 are desktop files. Per the
    // rows, the watcher's order fills the slots the stored files already hold, non-file entries
    // and files missing from the watcher keep their positions, and files new to the stored list
    // are appended.
    QTest::addColumn<bool>("cameraAllowed");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("watcher");
    QTest::addColumn<QStringList>("after");

    const QString S = QStringLiteral("system_settings/connectivity/wlan/enable_switch");
    const QString D1 = QStringLiteral("/opt/apps/one.desktop");
    const QString D2 = QStringLiteral("/opt/apps/two.desktop");
    const QString D3 = QStringLiteral("/opt/apps/three.desktop");

    QTest::newRow("reordered") << true << QStringList { S, D1, D2 } << QStringList { D2, D1 } << QStringList { S, D2, D1 };
    QTest::newRow("unlisted file stays in place") << true << QStringList { S, D1, D2 } << QStringList { D2 }
                                                  << QStringList { S, D1, D2 };
    QTest::newRow("new file appended") << true << QStringList { S, D1 } << QStringList { D1, D3 }
                                       << QStringList { S, D1, D3 };
    // With the camera forbidden, Camera is blocked: it stays in slot 1 while D2 and D1 swap around
    // it.
    QTest::newRow("blocked camera kept in place") << false << QStringList { S, Camera, D1, D2 } << QStringList { D2, D1 }
                                                  << QStringList { S, Camera, D2, D1 };
    // No modem (from init) blocks Messages, and a forbidden camera blocks Flashlight; both ends
    // stay put.
    QTest::newRow("blocked entries first and last") << false << QStringList { Messages, D1, D2, Flashlight }
                                                    << QStringList { D2, D1 }
                                                    << QStringList { Messages, D2, D1, Flashlight };
    QTest::newRow("blocked kept, file appended") << false << QStringList { Camera, D1 } << QStringList { D1, D2 }
                                                 << QStringList { Camera, D1, D2 };
}

void tst_Shortcuts::storingWatcherOrder()
{
    QFETCH(bool, cameraAllowed);
    QFETCH(QStringList, before);
    QFETCH(QStringList, watcher);
    QFETCH(QStringList, after);

    // Written in both cases, so each row states the policy explicitly instead of relying on the
    // unset default.
    MGConfItem(Velmora::AccessPolicy::cameraKey()).set(cameraAllowed);
    MGConfItem shortcuts(SettingsBlocker::lockscreenShortcutsKey());
    shortcuts.set(before);
    // Built after the before-list is stored, so it starts from that list.
    SettingsBlocker blocker;
    blocker.storeLockscreenShortcuts(watcher);
    // Waits for dconf to settle before the fresh read in stored() checks what the blocker wrote.
    shortcuts.sync();
    QCOMPARE(stored(SettingsBlocker::lockscreenShortcutsKey()).toStringList(), after);
}

// The lock screen's object over real desktop files: items for the stored files, and a move in
// the watcher stored back.
void tst_Shortcuts::shortcutsFollowTheWatcher()
{
    // Writes two minimal desktop files whose Name comes from the file stem, so the item for beta
    // has the title "beta".
    const QString directory = TestEnvironment::makeScratchDirectory(QStringLiteral("lockscreen-apps"));
    QStringList files;
    for (const QString name : { "alpha", "beta" }) {
        const QString path = directory + "/" + name + ".desktop";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nIcon=icon-" + name.toUtf8()
                   + "\nExec=/bin/true\n");
        files.append(path);
    }
    const QString setting = QStringLiteral("system_settings/connectivity/wlan/enable_switch");
    // Messages is masked because init removed the modem, so it is stored but should not be
    // visible.
    MGConfItem(SettingsBlocker::lockscreenShortcutsKey()).set(QStringList { setting, files.at(0), Messages, files.at(1) });

    Shortcuts shortcuts;
    // Checks the watcher model's invariants throughout, including during the move below.
    QAbstractItemModelTester tester(shortcuts.watcher(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The masked Messages is dropped, and the settings entry and both files keep their stored
    // order.
    QCOMPARE(shortcuts.lockscreenShortcuts(), (QStringList { setting, files.at(0), files.at(1) }));
    LauncherItem *beta = shortcuts.itemForFilePath(files.at(1));
    QVERIFY(beta);
    QCOMPARE(beta->title(), QStringLiteral("beta"));
    // A settings entry is no file, so no launcher item exists for it.
    QVERIFY(!shortcuts.itemForFilePath(setting));

    QSignalSpy changed(&shortcuts, &Shortcuts::lockscreenShortcutsChanged);
    // The watcher holds only the two files, so moving row 1 to row 0 swaps them. The change is
    // written back, hence QTRY; the signal may fire more than once.
    shortcuts.watcher()->move(1, 0);
    QTRY_VERIFY(changed.count() >= 1);
    // Only the two file slots trade contents; the setting and the hidden Messages stay where they
    // were.
    QCOMPARE(stored(SettingsBlocker::lockscreenShortcutsKey()).toStringList(),
             (QStringList { setting, files.at(1), Messages, files.at(0) }));
    QCOMPARE(shortcuts.lockscreenShortcuts(), (QStringList { setting, files.at(1), files.at(0) }));
}

void tst_Shortcuts::isDesktopFile_data()
{
    // Per the rows, true only when everything after the first dot of the file name is exactly the
    // lowercase "desktop"; dots in directory names do not matter, and a settings path is never a
    // desktop file.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("desktop");

    QTest::newRow("absolute") << "/usr/share/applications/korvo-camera.desktop" << true;
    QTest::newRow("bare name") << "app.desktop" << true;
    QTest::newRow("further suffix") << "/opt/app.desktop.bak" << false;
    QTest::newRow("versioned name") << "/opt/app.1.desktop" << false;
    QTest::newRow("dot in the directory") << "/opt/v1.2/app.desktop" << true;
    QTest::newRow("settings path") << "system_settings/connectivity/mobile" << false;
    QTest::newRow("upper case") << "/opt/app.DESKTOP" << false;
}

void tst_Shortcuts::isDesktopFile()
{
    QFETCH(QString, file);
    QFETCH(bool, desktop);

    // A fresh blocker for each row.
    SettingsBlocker blocker;
    QCOMPARE(blocker.isDesktopFile(file), desktop);
}

void tst_Shortcuts::uniqueFileName_data()
{
    // The base name's %1 is replaced by a day stamp and a three-digit counter. The counter counts
    // only the same day's files, for example _001 existing gives _002, while an earlier day's _001
    // leaves the result at _001. A base without %1 gives an empty string and a warning.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty directory") << QStringList() << "Screenshot_%1.png" << "Screenshot_20260314_001.png";
    QTest::newRow("001 taken") << QStringList { "Screenshot_20260314_001.png" } << "Screenshot_%1.png"
                               << "Screenshot_20260314_002.png";
    QTest::newRow("yesterday's do not count") << QStringList { "Screenshot_20260313_001.png" } << "Screenshot_%1.png"
                                              << "Screenshot_20260314_001.png";
    QTest::newRow("bare placeholder") << QStringList() << "%1" << "20260314_001";
    QTest::newRow("no placeholder") << QStringList() << "Screenshot.png" << QString();
}

void tst_Shortcuts::uniqueFileName()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, base);
    QFETCH(QString, expected);

    // One directory per data tag, so a row never sees files left by another row.
    const QString directory = TestEnvironment::makeScratchDirectory(QStringLiteral("unique-%1").arg(QTest::currentDataTag()));
    for (const QString &name : existing) {
        QFile file(directory + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    FileUtils utils;
    // The clock is fixed one second before midnight so the day stamp in the expected names does
    // not depend on when the test runs.
    utils.setClock([] { return QDateTime(QDate(2026, 3, 14), QTime(23, 59, 59)); });
    // Only the row without a placeholder expects an empty result, and only that row produces the
    // warning.
    if (expected.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("uniqueFileName: the base name has no %1"));
    QCOMPARE(utils.uniqueFileName(directory, base), expected);
}

void tst_Shortcuts::isUninstallable_data()
{
    // The list value is comma-separated with a space after the comma. Per the rows, a listed path
    // is not uninstallable, an unlisted one is, the comparison is case-sensitive, and an empty
    // list or a missing file makes nothing uninstallable.
    QTest::addColumn<QByteArray>("configuration"); // empty: no file
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("uninstallable");

    const QByteArray list = "[SystemApplications]\nlist=/usr/share/applications/a.desktop, /usr/share/applications/b.desktop\n";
    QTest::newRow("listed") << list << "/usr/share/applications/b.desktop" << false;
    QTest::newRow("not listed") << list << "/usr/share/applications/c.desktop" << true;
    QTest::newRow("case differs") << list << "/usr/share/applications/A.desktop" << true;
    QTest::newRow("empty list") << QByteArray("[SystemApplications]\nlist=\n") << "/usr/share/applications/c.desktop" << false;
    QTest::newRow("no file") << QByteArray() << "/usr/share/applications/c.desktop" << false;
}

void tst_Shortcuts::isUninstallable()
{
    QFETCH(QByteArray, configuration);
    QFETCH(QString, path);
    QFETCH(bool, uninstallable);

    const QString directory = TestEnvironment::makeScratchDirectory(QStringLiteral("conf-%1").arg(QTest::currentDataTag()));
    const QString file = directory + "/quillet.conf";
    // Nothing is written for the empty configuration, so the "no file" row passes a path that does
    // not exist.
    if (!configuration.isEmpty()) {
        QFile conf(file);
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(configuration);
    }
    // Matches the rows with an empty list or no file: both lack any ".desktop" entry and expect
    // false. The warning text shows it is raised while the constructor reads the file.
    if (!uninstallable && !configuration.contains(".desktop"))
        QTest::ignoreMessage(QtWarningMsg, "AppControl::AppControl(QObject*) List of uninstallable apps is empty");
    AppControl control(file, nullptr);
    QCOMPARE(control.isUninstallable(path), uninstallable);
}

QTEST_MAIN(tst_Shortcuts)
#include "tst_shortcuts.moc"
