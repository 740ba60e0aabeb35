#ifndef HOMESTARTUP_H
#define HOMESTARTUP_H

#include <QDateTime>
#include <QFileInfo>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class HomeApplication;
class MGConfItem;
class QQmlEngine;

// The home program's start-up, one step per function, run in this order by main():
// joinControlGroups() and addQmlDirectory() before the application object exists, then run()
// for everything up to the event loop. Tests redirect the paths and the clock, and may run
// single steps.
class HomeStartup
{
public:
    struct Paths
    {
        Paths();
        QString noSwappingTasks;
        QString interactiveTasks;
        QString qmlDirectory;
        QString translationsDirectory;
        QString homeDirectory;
    };

    explicit HomeStartup(const Paths &paths = Paths());
    ~HomeStartup();

    // Moves the process into the "noswapping" memory and "interactive" CPU control groups;
    // threads created later inherit them. Must run while the main thread is the only one.
    static void joinControlGroups(const Paths &paths = Paths());
    static void addQmlDirectory(const Paths &paths = Paths());

    // Everything from the environment to the compositor socket, in order.
    void run(HomeApplication *application);

    void setEnvironment();
    // The services that come right after the application object.
    void createEarlyServices(HomeApplication *application);
    void installTranslations();
    void registerTypesBeforeOperator();
    void publishFakeOperator(QQmlEngine *engine);
    void registerTypesAfterOperator();
    void setCompositorPath(HomeApplication *application);
    // Reads the start-up wizard marker and publishes "isRecentInstall".
    void publishRecentInstall(QQmlEngine *engine);
    void rewriteLockScreenShortcuts();
    void createStartupBlanker(QQmlEngine *engine);
    void storeAutoPinRequest();
    void showHomeWindow(HomeApplication *application);
    void createShellWindowsAndAgents(HomeApplication *application);
    // Opens the compositor's socket to the user's group, when it is the user's own socket.
    void openCompositorSocket();
    void startPrivilegedServices(HomeApplication *application);
    // As a device's session (started by the system unit with the privileged group), gives the
    // user's service manager the session's display and starts quillet-session.target there.
    void startUserSessionTarget();

    bool isRecentInstall() const;
    QObject *startupBlanker() const;

    // Seams for tests: the current time, and the blanker's 30 s.
    void setClock(std::function<QDateTime()> clock);
    void setBlankerHideDelay(int milliseconds);

private:
    bool markerExists() const;

    Paths m_paths;
    QObject m_translators;
    std::unique_ptr<MGConfItem> m_fakeOperator;
    std::unique_ptr<MGConfItem> m_lockScreenShortcuts;
    std::unique_ptr<MGConfItem> m_autoPinRequest;
    QFileInfo m_marker;
    bool m_recentInstall = true;
    QPointer<QObject> m_blanker;
    std::function<QDateTime()> m_clock;
    int m_blankerHideDelay = 30000;
};

#endif
