/*
 * Runs the home program's start-up in the fixed sequence of run(). The steps are: environment,
 * early services, translations, QML type registrations, context properties, settings rewrites, a
 * blanker, the main window, the shell windows and agents, and the compositor socket's permissions.
 * For a process in the privileged group, helper services and the user session target follow. The
 * marker file under the home directory steers several steps: without it, the install is recent,
 * the blanker is shown and the auto-PIN request is stored as false. Paths, clock and blanker delay
 * can be replaced before run().
 */
#include "homestartup.h"

#include "ambienceinstallmodel.h"
#include "appcontrol.h"
#include "apptranslator.h"
#include "coveractionmodel.h"
#include "covercontrol.h"
#include "diskspacewatcher.h"
#include "eventswindow.h"
#include "fileutils.h"
#include "homeapplication.h"
#include "homelogging.h"
#include "homepaths.h"
#include "homewindow.h"
#include "korvonotificationgroupmodel.h"
#include "korvonotificationlistmodel.h"
#include "korvosysteminfo.h"
#include "latch.h"
#include "launcherfoldermodel.h"
#include "launcherview.h"
#include "locationstatus.h"
#include "lockscreen.h"
#include "mgconfitem.h"
#include "mrusortedmodel.h"
#include "multipointtouchdrag.h"
#include "networktrafficmonitor.h"
#include "nfcagent.h"
#include "notificationgroup.h"
#include "ofonoerrornotification.h"
#include "openfileagent.h"
#include "persistentswitchermodel.h"
#include "pinqueryagent.h"
#include "privilegedservices.h"
#include "qmlpath.h"
#include "remoteaction.h"
#include "screenshotdbusservice.h"
#include "settingsupdater.h"
#include "shortcuts.h"
#include "shutterkeyhandler.h"
#include "storagedevicelistener.h"
#include "switchermodel.h"
#include "timedstatus.h"
#include "topmenuwindow.h"
#include "usbmodeagent.h"
#include "voicecallagent.h"
#include "windowcache.h"
#include "windowtype.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTimer>
#include <QtQml>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const HomeUri = "com.korvo.quillet";
const char *const CoverActionsUri = "com.korvo.coveractions";

// Taken once, before main() runs.
const QString UserHomeDirectory = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);

// In the kernel's control-group interface, writing 0 to a tasks file moves the writing task into
// that group. A file that cannot be opened only gives a warning, and the caller still tries the
// next group.
void joinControlGroup(const QString &tasksFile)
{
    QFile tasks(tasksFile);
    if (!tasks.open(QIODevice::WriteOnly)) {
        qWarning("Could not open %s for disabling caching", qPrintable(tasksFile));
        return;
    }
    tasks.write("0", 1);
    tasks.close();
}

// A singleton the engine creates on first use, with itself as the parent.
template<typename T>
void registerSingleton(const char *name)
{
    // The engine becomes the parent, so each singleton lives as long as the engine does; it is
    // built only when QML first uses it.
    qmlRegisterSingletonType<T>(HomeUri, 0, 1, name, [](QQmlEngine *engine, QJSEngine *) -> QObject * {
        return new T(engine);
    });
}

void registerCompositeSingleton(const QString &document, const char *name)
{
    // The URL's string form parsed back: a document missing from the QML path stays relative,
    // and the registration refuses it with its own warning.
    qmlRegisterSingletonType(QUrl(QmlPath::to(document).toString()), HomeUri, 0, 1, name);
}

} // namespace

// All paths come from HomePaths except the home directory, which was read before main().
HomeStartup::Paths::Paths()
    : noSwappingTasks(HomePaths::noSwappingTasks())
    , interactiveTasks(HomePaths::interactiveTasks())
    , qmlDirectory(HomePaths::qmlDirectory())
    , translationsDirectory(HomePaths::translationsDirectory())
    , homeDirectory(UserHomeDirectory)
{
}

// The marker's location is fixed here from the given paths; the clock defaults to the current
// local time.
HomeStartup::HomeStartup(const Paths &paths)
    : m_paths(paths)
    , m_marker(paths.homeDirectory + HomePaths::startupWizardMarkerName())
    , m_clock([] { return QDateTime::currentDateTime(); })
{
}

HomeStartup::~HomeStartup() = default;

// The groups are joined in turn; a failure with the first does not stop the second.
void HomeStartup::joinControlGroups(const Paths &paths)
{
    joinControlGroup(paths.noSwappingTasks);
    joinControlGroup(paths.interactiveTasks);
}

void HomeStartup::addQmlDirectory(const Paths &paths)
{
    // A missing directory has no canonical path; QmlPath then warns with the path as given.
    const QString canonical = QDir(paths.qmlDirectory).canonicalPath();
    QmlPath::append(canonical.isEmpty() ? paths.qmlDirectory : canonical);
}

// The order is fixed: variables set first are inherited by anything later steps start, every type
// and context property is in place before showHomeWindow() sets main.qml, and the privileged steps
// come last.
void HomeStartup::run(HomeApplication *application)
{
    QQmlEngine *engine = application->engine();
    setEnvironment();
    createEarlyServices(application);
    installTranslations();
    registerTypesBeforeOperator();
    publishFakeOperator(engine);
    registerTypesAfterOperator();
    setCompositorPath(application);
    publishRecentInstall(engine);
    rewriteLockScreenShortcuts();
    createStartupBlanker(engine);
    storeAutoPinRequest();
    showHomeWindow(application);
    createShellWindowsAndAgents(application);
    openCompositorSocket();
    startPrivilegedServices(application);
    startUserSessionTarget();
}

void HomeStartup::startPrivilegedServices(HomeApplication *application)
{
    // Without the privileged group, this step does nothing.
    if (!PrivilegedServices::holdsPrivilegedGroup())
        return;
    const QString programs = HomePaths::programsDirectory();
    // The security UI needs the group to run its set-user-id helper.
    auto *services = new PrivilegedServices({ programs + QStringLiteral("/quillet-windowprompt"),
                                              programs + QStringLiteral("/quillet-bluetooth-ui"),
                                              programs + QStringLiteral("/quillet-security-ui") },
                                            application);
    // The services object is parented to the application, so it lives as long as the application
    // does.
    services->start();
}

void HomeStartup::startUserSessionTarget()
{
    if (!PrivilegedServices::holdsPrivilegedGroup())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.systemd1");
    // A session bus without the user's service manager on it (a session started otherwise).
    if (!bus.interface() || !bus.interface()->isServiceRegistered(service))
        return;
    // What the session's programs need to reach the compositor, as the home program gives its
    // own children. QUILLET_DEVICE_SESSION keeps the target from starting a second home program
    // (quillet.service has a condition on it).
    QStringList assignments;
    for (const char *name : { "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_WAYLAND_SHELL_INTEGRATION",
                              "QT_WAYLAND_DISABLE_WINDOWDECORATION", "EGL_PLATFORM", "GDK_BACKEND",
                              "XDG_SESSION_TYPE", "XDG_SESSION_DESKTOP" }) {
        // Unset or empty variables are left out rather than sent as empty assignments.
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            assignments.append(QString::fromLatin1(name) + QLatin1Char('=') + QString::fromLocal8Bit(value));
    }
    // This assignment is always sent, even when none of the variables above is set.
    assignments.append(QStringLiteral("QUILLET_DEVICE_SESSION=1"));

    const QString path = QStringLiteral("/org/freedesktop/systemd1");
    const QString interface = QStringLiteral("org.freedesktop.systemd1.Manager");
    // The manager handles the two calls in the order they are sent on the one connection.
    QDBusMessage setEnvironment = QDBusMessage::createMethodCall(service, path, interface,
                                                                 QStringLiteral("SetEnvironment"));
    setEnvironment << assignments;
    QDBusMessage startUnit = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("StartUnit"));
    startUnit << QStringLiteral("quillet-session.target") << QStringLiteral("replace");
    // Each call gets its own watcher, parented to the application instance so it outlives this
    // function. A failure is only logged with the method's name, and the watcher deletes itself
    // once the reply arrives.
    for (const QDBusMessage &call : { setEnvironment, startUnit }) {
        const QString member = call.member();
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [member](QDBusPendingCallWatcher *w) {
            if (w->isError())
                qCWarning(lcHome) << "User session:" << member << "failed:" << w->error().message();
            w->deleteLater();
        });
    }
}

void HomeStartup::setEnvironment()
{
    // Processes the home program starts from now on inherit these.
    qputenv("EGL_PLATFORM", "wayland");
    qputenv("QT_QPA_PLATFORM", "wayland");
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
}

void HomeStartup::createEarlyServices(HomeApplication *application)
{
    // Both objects take the application as their parent and are not referenced again here.
    new ScreenshotDBusService(application);
    new StorageDeviceListener(application);
}

void HomeStartup::installTranslations()
{
    AppTranslator::installCatalogues(&m_translators, QStringLiteral("quillet-korvo-home"),
                                     m_paths.translationsDirectory);
}

void HomeStartup::registerTypesBeforeOperator()
{
    // Anonymous registration lets QML handle values of these classes (list models, notification
    // groups) without being able to create them.
    qmlRegisterAnonymousType<QAbstractListModel>(HomeUri, 0);
    qmlRegisterAnonymousType<NotificationGroup>(HomeUri, 0);
    qmlRegisterType<CoverActionModel>(CoverActionsUri, 0, 1, "CoverActionModel");
    qmlRegisterType<SwitcherModel>(HomeUri, 0, 1, "SwitcherModel");
    qmlRegisterType<KorvoNotificationGroupModel>(HomeUri, 0, 1, "KorvoNotificationGroupModel");
    qmlRegisterType<KorvoNotificationListModel>(HomeUri, 0, 1, "KorvoNotificationListModel");
    qmlRegisterType<AmbienceInstallModel>(HomeUri, 0, 1, "AmbienceInstallModel");
    qmlRegisterType<MruSortedModel>(HomeUri, 0, 1, "MruSortedModel");
    // MultiPointTouchDrag is registered at version 0.0, unlike the 0.1 used for the others.
    qmlRegisterType<MultiPointTouchDrag>(HomeUri, 0, 0, "MultiPointTouchDrag");
    qmlRegisterType<LocationStatus>(HomeUri, 0, 1, "LocationStatus");
    qmlRegisterType<PersistentSwitcherModel>(HomeUri, 0, 1, "PersistentSwitcherModel");
    qmlRegisterType<WindowCache>(HomeUri, 0, 1, "WindowCache");
    qmlRegisterType<LauncherFolderModel>(HomeUri, 0, 1, "LauncherFolderModel");
    qmlRegisterType<Latch>(HomeUri, 0, 1, "Latch");
    qmlRegisterType<NetworkTrafficMonitor>(HomeUri, 0, 1, "NetworkTrafficMonitor");
    qmlRegisterType<VoicecallAgent>(HomeUri, 0, 1, "VoicecallAgent");
    qmlRegisterType<Shortcuts>(HomeUri, 0, 1, "Shortcuts");
    qmlRegisterType<ShutterKeyHandler>(HomeUri, 0, 1, "ShutterKeyHandler");
    // WindowType only exposes its enums to QML; creating one there fails with the message
    // "Namespace".
    qmlRegisterUncreatableType<WindowType>(HomeUri, 0, 1, "WindowType", QStringLiteral("Namespace"));
    registerSingleton<KorvoSystemInfo>("KorvoSystemInfo");
    registerSingleton<AppControl>("AppControl");
    registerSingleton<CoverControl>("CoverControl");
    registerSingleton<RemoteAction>("RemoteAction");
}

void HomeStartup::publishFakeOperator(QQmlEngine *engine)
{
    // Read once at start-up; nothing here updates the context property when the key changes later.
    m_fakeOperator.reset(new MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/fake_operator")));
    const QVariant value = m_fakeOperator->value();
    // An unset key gives an empty string, so QML always sees a string.
    engine->rootContext()->setContextProperty(QStringLiteral("fakeOperator"),
                                              value.isValid() ? value.toString() : QString());
}

void HomeStartup::registerTypesAfterOperator()
{
    registerSingleton<PinQueryAgent>("PinQueryAgent");
    // Composite singletons come from QML documents found through QmlPath.
    registerCompositeSingleton(QStringLiteral("main/Desktop.qml"), "Desktop");
    registerCompositeSingleton(QStringLiteral("main/ConnectionManager.qml"), "ConnectionManager");
    qmlRegisterType<FileUtils>(HomeUri, 0, 1, "FileUtils");
    qmlRegisterType<TimedStatus>(HomeUri, 0, 1, "TimedStatus");
}

void HomeStartup::setCompositorPath(HomeApplication *application)
{
    // The compositor's document is resolved through QmlPath, the same way as main.qml.
    application->setCompositorPath(QmlPath::to(QStringLiteral("compositor.qml")).toString());
}

void HomeStartup::publishRecentInstall(QQmlEngine *engine)
{
    // Without the marker, the install counts as recent.
    if (markerExists()) {
        // File systems without birth times report the metadata change instead of "never".
        QDateTime created = m_marker.birthTime();
        if (!created.isValid())
            created = m_marker.metadataChangeTime();
        // daysTo counts calendar days between the two dates: a marker made on the 10th counts as
        // recent through the 12th and no longer from the 13th.
        m_recentInstall = created.daysTo(m_clock()) <= 2;
    } else {
        m_recentInstall = true;
    }
    // Published once, as the value computed here.
    engine->rootContext()->setContextProperty(QStringLiteral("isRecentInstall"), m_recentInstall);
}

void HomeStartup::rewriteLockScreenShortcuts()
{
    m_lockScreenShortcuts.reset(new MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/lock_screen_shortcuts")));
    const QVariant value = m_lockScreenShortcuts->value();
    if (!value.isValid())
        return;

    const QStringList stored = value.toStringList();
    QStringList kept;
    // Only entries ending in ".desktop" survive, so ["a.desktop", "system_settings/x"] becomes
    // ["a.desktop"]. An unset key stays unset, and an unchanged list is not rewritten.
    for (const QString &entry : stored) {
        if (entry.endsWith(QLatin1String(".desktop")))
            kept.append(entry);
    }
    if (kept != stored)
        m_lockScreenShortcuts->set(kept);
}

void HomeStartup::createStartupBlanker(QQmlEngine *engine)
{
    // The blanker is created only when the marker is absent.
    if (markerExists())
        return;

    QQmlComponent component(engine, QmlPath::to(QStringLiteral("system/StartupScreenBlanker.qml")));
    // A component that is not Ready, whether from an error or because it is still loading, only
    // gives a warning.
    if (component.status() != QQmlComponent::Ready) {
        qWarning() << "Quillet: unable to load StartupScreenBlanker:" << component.errorString();
        return;
    }
    // Created in the root context; m_blanker keeps it so startupBlanker() can return it.
    m_blanker = component.create(engine->rootContext());
    if (!m_blanker)
        return;
    QObject *blanker = m_blanker;
    // The blanker is also the timer's context object, so if it is destroyed first the hide call is
    // dropped. hide is invoked by name, so the QML document must define it.
    QTimer::singleShot(m_blankerHideDelay, blanker, [blanker] { QMetaObject::invokeMethod(blanker, "hide"); });
}

void HomeStartup::storeAutoPinRequest()
{
    m_autoPinRequest.reset(new MGConfItem(QStringLiteral("/desktop/quillet-korvo-home/auto_pin_request")));
    // True when the marker exists and false without it; synced at once.
    m_autoPinRequest->set(markerExists());
    m_autoPinRequest->sync();
}

void HomeStartup::showHomeWindow(HomeApplication *application)
{
    application->setQmlPath(QmlPath::to(QStringLiteral("main.qml")).toString());
    // The main window is shown full screen only after its QML path is set.
    application->mainWindowInstance()->showFullScreen();
}

void HomeStartup::createShellWindowsAndAgents(HomeApplication *application)
{
    // Each object is parented to the application; none is referenced again here.
    new LauncherView(application);
    new TopMenuWindow(application);
    new EventsWindow(application);
    new LockScreen(application);
    new SettingsUpdater(application);
    new DiskSpaceWatcher(application);
    new OfonoErrorNotification(application);
    new NfcAgent(application);
    new USBModeAgent(application);
    new OpenFileAgent(application);
}

void HomeStartup::openCompositorSocket()
{
    const QByteArray runtimeDirectory = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    // Without both variables there is no socket path to build.
    if (runtimeDirectory.isEmpty() || display.isEmpty())
        return;
    const QByteArray path = runtimeDirectory + '/' + display;
    // Paths of 4096 bytes or more are skipped rather than cut short.
    if (path.size() >= 4096)
        return; // a cut path would name some other file

    // Checked and changed through one descriptor, so a link or a swapped file is never touched:
    // only the user's own socket is opened to the user's group, never to everyone.
    const int fd = ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    // A missing path, or a symbolic link refused by O_NOFOLLOW, ends the step here.
    if (fd < 0)
        return;
    struct stat info;
    // Only a socket owned by the effective user is changed; anything else is left as it is.
    if (::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid()) {
        // chmod through /proc/self/fd acts on the file the descriptor refers to, since fchmod does
        // not accept O_PATH descriptors; 0770 gives owner and group full access and others none.
        const QByteArray viaDescriptor = "/proc/self/fd/" + QByteArray::number(fd);
        ::chmod(viaDescriptor.constData(), 0770);
    }
    ::close(fd);
}

bool HomeStartup::isRecentInstall() const
{
    return m_recentInstall;
}

QObject *HomeStartup::startupBlanker() const
{
    return m_blanker;
}

// Replaces the clock that publishRecentInstall() reads; it takes effect only if set before run().
void HomeStartup::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

// The delay, in milliseconds, before the blanker's hide(); it is read only when
// createStartupBlanker() runs.
void HomeStartup::setBlankerHideDelay(int milliseconds)
{
    m_blankerHideDelay = milliseconds;
}

// Shared by publishRecentInstall(), createStartupBlanker() and storeAutoPinRequest().
bool HomeStartup::markerExists() const
{
    return m_marker.exists();
}
