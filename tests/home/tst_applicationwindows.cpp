// The home program on the reference shell as a real Wayland compositor on a virtual X server:
// Qt applications (on Qt's Wayland platform) and a weston demo client connect to its socket and
// show up in the switcher with their process ids and desktop entries; closing, cover actions and
// OOM scores reach the real clients; crashing, silent and flooding clients leave it consistent.
#include "coveractionmodel.h"
#include "homeapplication.h"
#include "homestartup.h"
#include "homewindow.h"
#include "korvosysteminfo.h"
#include "launcherfoldermodel.h"
#include "launcheritem.h"
#include "persistentswitchermodel.h"
#include "processinfo.h"
#include "quilletcompositor.h"
#include "quilletcompositorwindow.h"
#include "qwaylandsurface.h"
#include "switchermodel.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QMutex>
#include <QScopeGuard>
#include <QDir>
#include <QProcess>
#include <QQuickItem>
#include <QtTest>
#include <algorithm>
#include <csignal>
#include <ctime>
#include <dlfcn.h>
#include <sys/resource.h>
#include <memory>

namespace {

using Roles = PersistentSwitcherModel::Roles;

// How long a client may take to start and show its window on a loaded machine.
constexpr int ClientStartMs = 30000;

// A client process; killed and reaped when the test lets go of it.
struct Client
{
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray output;
    qint64 pid() const { return process->processId(); }
    // Whether the client printed `text` so far; safe to ask again.
    bool printed(const QByteArray &text)
    {
        output += process->readAllStandardOutput();
        return output.contains(text);
    }
    ~Client()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
};

// Microseconds of CLOCK_MONOTONIC, the clock the test clients stamp their frames with.
qint64 monotonicUs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// When each frame callback reached a client drawing with "rawclient frames", so far.
QVector<qint64> frameTimes(Client &client)
{
    client.printed(QByteArray());
    QVector<qint64> times;
    for (const QByteArray &line : client.output.split('\n')) {
        if (line.startsWith("frame "))
            times.append(line.mid(6).toLongLong());
    }
    return times;
}

} // namespace

class tst_ApplicationWindows : public QObject
{
    Q_OBJECT

public:
    explicit tst_ApplicationWindows(HomeApplication *application)
        : m_application(application)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clientsAppearInTheSwitcher();
    void dialogOfAnApplicationIsNoEntry_data();
    void dialogOfAnApplicationIsNoEntry();
    void windowWithCategoryBeforeItsFirstFrameIsNoEntry();
    void closingKeepsOrRemovesTheEntry_data();
    void closingKeepsOrRemovesTheEntry();
    void focusMovesBetweenClients();
    void coverActionReachesItsClientOnly();
    void inputReachesTheShownWindow();
    void oomScoreReachesTheClientProcess();
    void launchedApplicationShowsAndCloses();
    void windowTakenOffTheScreenLeavesAndReturns();
    void openUrlRequestReachesTheShell();
    void hostileClientsLeaveTheModelsConsistent_data();
    void hostileClientsLeaveTheModelsConsistent();
    void backgroundWindowDoesNotTakeTheScreen();
    void framesGoOnlyWhereTheWindowIsSeen();
    void popupMenuShowsAndGoes();
    void hostileClientLeavesTheCompositorServing_data();
    void hostileClientLeavesTheCompositorServing();
    void applicationWithDialogQuitsAfterItsCoverIsTapped();
    void exhaustedDescriptorsPauseAccepting();

private:
    std::unique_ptr<Client> startQtClient(const QString &appId, const QStringList &extra = {});
    std::unique_ptr<Client> startClient(const QString &program, const QStringList &arguments,
                                        const QString &shell = QString());
    QList<QuilletCompositorWindow *> windowsOf(qint64 pid) const;
    // How long a well-behaved client's first frame takes to reach the compositor.
    qint64 firstFrameMs();
    int rowOfPid(qint64 pid) const;
    QVariant roleAt(int row, int role) const;
    void verifyConsistent() const;

    HomeApplication *m_application;
    QuilletCompositor *m_compositor = nullptr;
    SwitcherModel *m_windows = nullptr;
    PersistentSwitcherModel *m_switcher = nullptr;
    QString m_applications;
    std::unique_ptr<QAbstractItemModelTester> m_windowsTester;
    std::unique_ptr<QAbstractItemModelTester> m_switcherTester;
};

void tst_ApplicationWindows::initTestCase()
{
    HomeStartup::Paths paths;
    paths.homeDirectory = TestEnvironment::makeScratchDirectory("home");
    HomeStartup startup(paths);
    startup.run(m_application);
    m_compositor = QuilletCompositor::instance();
    QVERIFY(m_compositor);
    QVERIFY2(!m_compositor->socketName().isEmpty(), "the compositor opened no Wayland socket");
    QCOMPARE(qgetenv("WAYLAND_DISPLAY"), m_compositor->socketName());

    QObject *home = m_application->mainWindowInstance()->rootObject();
    QVERIFY(home);
    m_switcher = home->findChild<PersistentSwitcherModel *>("switcher");
    QVERIFY(m_switcher);
    m_windows = qobject_cast<SwitcherModel *>(m_switcher->model());
    QVERIFY(m_windows);
    m_windowsTester = std::make_unique<QAbstractItemModelTester>(m_windows);
    m_switcherTester = std::make_unique<QAbstractItemModelTester>(m_switcher);

    // Desktop entries named after the clients' programs, in a directory of our own.
    m_applications = TestEnvironment::makeScratchDirectory("applications");
    m_windows->setProcessInfo(ProcessInfo(QStringLiteral("/proc"), m_applications));
    const auto writeEntry = [this](const QString &name, const QByteArray &keys) {
        QFile file(m_applications + '/' + name + ".desktop");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\n" + keys);
    };
    writeEntry("qtclient", "Exec=" QTCLIENT_PROGRAM " --app-id quillet.test.a\nMimeType=text/plain;\nDBusActivatable=true\n");
    writeEntry("weston-simple-shm", "Exec=weston-simple-shm\n");
}

void tst_ApplicationWindows::init()
{
    QCOMPARE(m_switcher->rowCount(), 0);
}

void tst_ApplicationWindows::cleanup()
{
    // Clients of a test are gone by now; their retained covers go too.
    QTRY_COMPARE(m_windows->rowCount(), 0);
    while (m_switcher->rowCount() > 0)
        m_switcher->remove(0);
}

std::unique_ptr<Client> tst_ApplicationWindows::startQtClient(const QString &appId, const QStringList &extra)
{
    return startClient(QTCLIENT_PROGRAM, QStringList { "--app-id", appId, "--title", "Title of " + appId } + extra);
}

std::unique_ptr<Client> tst_ApplicationWindows::startClient(const QString &program, const QStringList &arguments,
                                                            const QString &shell)
{
    auto client = std::make_unique<Client>();
    client->process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Qt clients are on xdg-shell unless the test asks for another shell; the compositor's own
    // environment, which the test inherits, would put them on wl_shell.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_WAYLAND_SHELL_INTEGRATION", shell.isEmpty() ? QString("xdg-shell") : shell);
    client->process->setProcessEnvironment(environment);
    client->process->start(program, arguments);
    if (!client->process->waitForStarted(10000))
        return nullptr;
    return client;
}

QList<QuilletCompositorWindow *> tst_ApplicationWindows::windowsOf(qint64 pid) const
{
    QList<QuilletCompositorWindow *> windows;
    const QList<int> ids = m_compositor->windowIds();
    for (int id : ids) {
        QuilletCompositorWindow *window = m_compositor->windowForId(id);
        if (window && window->processId() == pid)
            windows.append(window);
    }
    return windows;
}

qint64 tst_ApplicationWindows::firstFrameMs()
{
    auto probe = startClient(RAWCLIENT_PROGRAM, { "show" });
    if (!probe || !QTest::qWaitFor([&probe] { return probe->printed("ready") || probe->process->state() == QProcess::NotRunning; }, ClientStartMs)
        || !probe->printed("ready"))
        return -1;
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 pid = probe->pid();
    if (!QTest::qWaitFor([this, pid] { return !windowsOf(pid).isEmpty(); }, 10000))
        return -1;
    const qint64 ms = elapsed.elapsed();
    probe.reset();
    return QTest::qWaitFor([this, pid] { return windowsOf(pid).isEmpty(); }, 5000) ? ms : -1;
}

int tst_ApplicationWindows::rowOfPid(qint64 pid) const
{
    for (int row = 0; row < m_switcher->rowCount(); ++row) {
        if (roleAt(row, Roles::ProcessIdRole).toLongLong() == pid)
            return row;
    }
    return -1;
}

QVariant tst_ApplicationWindows::roleAt(int row, int role) const
{
    return m_switcher->data(m_switcher->index(row), role);
}

// Every running entry names a window the compositor has, of the process the entry reports.
void tst_ApplicationWindows::verifyConsistent() const
{
    QVERIFY(m_compositor == QuilletCompositor::instance());
    for (int row = 0; row < m_switcher->rowCount(); ++row) {
        if (!roleAt(row, Roles::RunningRole).toBool())
            continue;
        QuilletCompositorWindow *window = m_compositor->windowForId(roleAt(row, Roles::WindowRole).toInt());
        QVERIFY(window);
        QCOMPARE(roleAt(row, Roles::ProcessIdRole).toLongLong(), window->processId());
    }
}

// A launched entry's placeholder takes the first Qt client's window; a second Qt client and the
// weston client get entries of their own, each with its process id, title and desktop entry.
void tst_ApplicationWindows::clientsAppearInTheSwitcher()
{
    LauncherItem launched(m_applications + "/qtclient.desktop");
    QVERIFY(launched.isValid());
    m_switcher->append(&launched);
    QCOMPARE(roleAt(0, Roles::PendingRole).toBool(), true);

    auto first = startQtClient("quillet.test.a");
    QVERIFY(first);
    QTRY_COMPARE_WITH_TIMEOUT(roleAt(0, Roles::RunningRole).toBool(), true, ClientStartMs);
    QCOMPARE(m_switcher->rowCount(), 1);
    QCOMPARE(roleAt(0, Roles::PendingRole).toBool(), false);
    QCOMPARE(roleAt(0, Roles::ProcessIdRole).toLongLong(), first->pid());
    QTRY_COMPARE_WITH_TIMEOUT(roleAt(0, Roles::TitleRole).toString(), QString("Title of quillet.test.a"), ClientStartMs);

    auto second = startQtClient("quillet.test.b");
    auto weston = startClient("weston-simple-shm", {});
    QVERIFY(second && weston);
    QTRY_COMPARE_WITH_TIMEOUT(m_switcher->rowCount(), 3, ClientStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(rowOfPid(second->pid()) > 0, ClientStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(rowOfPid(weston->pid()) > 0, ClientStartMs);
    verifyConsistent();

    // The second Qt client's program names a D-Bus activated entry with MIME types: it gets a
    // launcher item of its own. The weston client's entry is neither.
    const auto *item = qobject_cast<LauncherItem *>(roleAt(rowOfPid(second->pid()), Roles::LauncherItemRole).value<QObject *>());
    QVERIFY(item);
    QCOMPARE(item->filePath(), m_applications + "/qtclient.desktop");
    QVERIFY(!roleAt(rowOfPid(weston->pid()), Roles::LauncherItemRole).value<QObject *>());
    QuilletCompositorWindow *window = m_compositor->windowForId(roleAt(rowOfPid(second->pid()), Roles::WindowRole).toInt());
    QVERIFY(window && window->surface());
    QCOMPARE(window->surface()->className(), QString("quillet.test.b"));
    QVERIFY(!window->isOwnWindow());
    QVERIFY(window->category().isEmpty());
}

void tst_ApplicationWindows::dialogOfAnApplicationIsNoEntry_data()
{
    QTest::addColumn<QString>("shell");
    QTest::newRow("xdg-shell") << QString();
    QTest::newRow("wl_shell") << "wl-shell";
}

// An application's dialog is a window of the compositor, transient for the application's main
// window, and no entry of the switcher.
void tst_ApplicationWindows::dialogOfAnApplicationIsNoEntry()
{
    QFETCH(QString, shell);
    auto client = startClient(QTCLIENT_PROGRAM, { "--app-id", "quillet.test.dialog", "--title", "Main", "--dialog" }, shell);
    QVERIFY(client);
    const auto windowsOfClient = [this, &client] {
        QList<QuilletCompositorWindow *> windows;
        const QList<int> ids = m_compositor->windowIds();
        for (int id : ids) {
            QuilletCompositorWindow *window = m_compositor->windowForId(id);
            if (window->processId() == client->pid())
                windows.append(window);
        }
        return windows;
    };
    // The application opens its dialog once its main window is active, which a client on
    // wl_shell may be before the compositor brings it to the front.
    QTRY_VERIFY_WITH_TIMEOUT(!windowsOfClient().isEmpty(), ClientStartMs);
    QVERIFY(m_compositor->activateWindow(windowsOfClient().at(0)->windowId()));
    QTRY_COMPARE_WITH_TIMEOUT(windowsOfClient().count(), 2, ClientStartMs);
    QuilletCompositorWindow *dialog = windowsOfClient().at(1);
    QVERIFY(dialog->surface() && dialog->surface()->transientParent());
    QCOMPARE(dialog->surface()->transientParent(), windowsOfClient().at(0)->surface());
    QCOMPARE(m_switcher->rowCount(), 1);
    QCOMPARE(roleAt(0, Roles::TitleRole).toString(), QString("Main"));

    // The dialog is shown over its application (on xdg-shell it came after the main window was in
    // front, and came forward itself); once it closes, the main window is shown again.
    auto *layer = m_compositor->findChild<QQuickItem *>("compositor");
    QVERIFY(layer);
    if (!shell.isEmpty())
        QVERIFY(m_compositor->activateWindow(dialog->windowId()));
    QTRY_COMPARE(layer->property("current").value<QObject *>(), dialog);
    QuilletCompositorWindow *main = windowsOfClient().at(0);
    QVERIFY(m_compositor->closeWindow(dialog->windowId()));
    QTRY_COMPARE_WITH_TIMEOUT(windowsOfClient().count(), 1, 10000);
    QCOMPARE(layer->property("current").value<QObject *>(), main);
}

// A window that says it is a dialog before its first frame is one from the moment it is shown: it
// never reaches the switcher. A system dialog of another program comes forward at once, over the
// home screen, and the application it covered comes back when it goes.
void tst_ApplicationWindows::windowWithCategoryBeforeItsFirstFrameIsNoEntry()
{
    auto *layer = m_compositor->findChild<QQuickItem *>("compositor");
    QVERIFY(layer);
    auto front = startClient(RAWCLIENT_PROGRAM, { "show" });
    QVERIFY(front);
    QTRY_COMPARE_WITH_TIMEOUT(windowsOf(front->pid()).count(), 1, ClientStartMs);
    QuilletCompositorWindow *frontWindow = windowsOf(front->pid()).first();
    QVERIFY(m_compositor->activateWindow(frontWindow->windowId()));
    QVERIFY(layer->property("homeHidden").toBool());

    QSignalSpy inserted(m_switcher, &QAbstractItemModel::rowsInserted);
    // Qt applications send window properties on wl_shell surfaces.
    auto client = startClient(QTCLIENT_PROGRAM, { "--app-id", "quillet.test.category", "--title", "System dialog",
                                                  "--category", "dialog" }, "wl-shell");
    QVERIFY(client);
    QTRY_COMPARE_WITH_TIMEOUT(windowsOf(client->pid()).count(), 1, ClientStartMs);
    QuilletCompositorWindow *dialog = windowsOf(client->pid()).first();
    QCOMPARE(dialog->category(), QString("dialog"));
    QTRY_COMPARE(layer->property("current").value<QObject *>(), dialog);
    QVERIFY(!layer->property("homeHidden").toBool());
    QTest::qWait(300);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(m_switcher->rowCount(), 1);

    client->process->write("quit\n");
    QTRY_VERIFY_WITH_TIMEOUT(windowsOf(client->pid()).isEmpty(), 10000);
    QTRY_COMPARE(layer->property("current").value<QObject *>(), frontWindow);
}

void tst_ApplicationWindows::closingKeepsOrRemovesTheEntry_data()
{
    QTest::addColumn<bool>("qtClient");
    QTest::addColumn<bool>("retainCover");
    QTest::addColumn<bool>("kept");
    QTest::newRow("Qt client with its launcher item, cover retained") << true << true << true;
    QTest::newRow("Qt client with its launcher item, cover not retained") << true << false << false;
    QTest::newRow("weston client without launcher item") << false << true << false;
}

// The compositor asks the client to close; the client exits, and the entry stays as a cover or
// goes as the entry's launcher item and retain flag say.
void tst_ApplicationWindows::closingKeepsOrRemovesTheEntry()
{
    QFETCH(bool, qtClient);
    QFETCH(bool, retainCover);
    QFETCH(bool, kept);
    auto client = qtClient ? startQtClient("quillet.test.close") : startClient("weston-simple-shm", {});
    QVERIFY(client);
    QTRY_COMPARE_WITH_TIMEOUT(m_switcher->rowCount(), 1, ClientStartMs);
    const int windowId = roleAt(0, Roles::WindowRole).toInt();
    m_switcher->setRetainCover(0, retainCover);

    QVERIFY(m_compositor->closeWindow(windowId));
    // The compositor runs in this thread: wait with the event loop running.
    QTRY_COMPARE_WITH_TIMEOUT(client->process->state(), QProcess::NotRunning, 10000);
    QTRY_VERIFY(!m_compositor->windowForId(windowId));
    QCOMPARE(m_switcher->rowCount(), kept ? 1 : 0);
    if (kept) {
        QCOMPARE(roleAt(0, Roles::RunningRole).toBool(), false);
        QCOMPARE(roleAt(0, Roles::ProcessIdRole).toInt(), -1);
        QCOMPARE(roleAt(0, Roles::WindowRole).toInt(), windowId);
    }
    QVERIFY(!m_compositor->closeWindow(windowId));
}

// The keyboard focus goes to the window asked for, and leaves the one that had it; windows are
// stacked as asked.
void tst_ApplicationWindows::focusMovesBetweenClients()
{
    auto first = startQtClient("quillet.test.first");
    auto second = startQtClient("quillet.test.second");
    QVERIFY(first && second);
    QTRY_COMPARE_WITH_TIMEOUT(m_switcher->rowCount(), 2, ClientStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(rowOfPid(first->pid()) >= 0 && rowOfPid(second->pid()) >= 0, ClientStartMs);
    const int firstId = roleAt(rowOfPid(first->pid()), Roles::WindowRole).toInt();
    const int secondId = roleAt(rowOfPid(second->pid()), Roles::WindowRole).toInt();

    QVERIFY(m_compositor->focusWindow(firstId));
    QTRY_VERIFY(first->printed("active"));
    QVERIFY(m_compositor->focusWindow(secondId));
    QTRY_VERIFY(second->printed("active"));
    QTRY_VERIFY(first->printed("inactive"));
    QVERIFY(!m_compositor->focusWindow(secondId + 1000));

    // Activating raises a window above its siblings; lowering puts it below them.
    QQuickItem *firstWindow = m_compositor->windowForId(firstId);
    QVERIFY(firstWindow && firstWindow->parentItem());
    QVERIFY(m_compositor->activateWindow(firstId));
    QCOMPARE(firstWindow->parentItem()->childItems().last(), firstWindow);
    m_compositor->lowerWindow(firstId);
    QCOMPARE(firstWindow->parentItem()->childItems().first(), firstWindow);
    m_compositor->raiseWindow(firstId);
    QCOMPARE(firstWindow->parentItem()->childItems().last(), firstWindow);
}

// Two clients serve the same method under their own names; the action published by one of them
// reaches it alone.
void tst_ApplicationWindows::coverActionReachesItsClientOnly()
{
    auto plain = startQtClient("quillet.test.plain", { "--service", "org.quillet.test.plain" });
    // Qt applications send window properties on wl_shell surfaces.
    auto withCover = startClient(QTCLIENT_PROGRAM,
                                 { "--app-id", "quillet.test.cover", "--title", "Cover", "--service",
                                   "org.quillet.test.cover", "--cover-action",
                                   "org.quillet.test.cover\nnextTrack\n3\nimage://icon\n1" },
                                 "wl-shell");
    QVERIFY(plain && withCover);
    QTRY_COMPARE_WITH_TIMEOUT(m_switcher->rowCount(), 2, ClientStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(rowOfPid(withCover->pid()) >= 0, ClientStartMs);

    // The switcher entry of the window shows its cover actions.
    auto *home = qobject_cast<QQuickItem *>(m_application->mainWindowInstance()->rootObject());
    QQuickItem *row = home ? home->findChild<QQuickItem *>("switcherGrid") : nullptr;
    QVERIFY(row);
    const int windowId = roleAt(rowOfPid(withCover->pid()), Roles::WindowRole).toInt();
    CoverActionModel *actions = nullptr;
    const QList<QQuickItem *> entries = row->childItems();
    for (QQuickItem *entry : entries) {
        if (entry->property("windowId").toInt() == windowId)
            actions = entry->findChild<CoverActionModel *>("coverActions");
    }
    QVERIFY(actions);
    QTRY_COMPARE(actions->count(), 1);
    QCOMPARE(actions->background(), true);

    actions->trigger(0);
    QTRY_VERIFY(withCover->printed("triggered nextTrack 3"));
    QTest::qWait(300);
    QVERIFY(!plain->printed("triggered"));
}

// A window brought to the front fills the screen and gets the pointer and the keyboard.
void tst_ApplicationWindows::inputReachesTheShownWindow()
{
    auto client = startQtClient("quillet.test.input");
    QVERIFY(client);
    QTRY_COMPARE_WITH_TIMEOUT(m_switcher->rowCount(), 1, ClientStartMs);
    QVERIFY(m_compositor->activateWindow(roleAt(0, Roles::WindowRole).toInt()));
    QTRY_VERIFY(client->printed("active"));
    QQuickWindow *home = m_application->mainWindowInstance();
    QTest::mouseClick(home, Qt::LeftButton, {}, QPoint(home->width() / 2, home->height() / 2));
    QTRY_VERIFY(client->printed("pressed"));
}

// A client in the background gets its out-of-memory score; its own process entry shows it.
void tst_ApplicationWindows::oomScoreReachesTheClientProcess()
{
    auto client = startQtClient("quillet.test.oom");
    QVERIFY(client);
    QTRY_COMPARE_WITH_TIMEOUT(m_switcher->rowCount(), 1, ClientStartMs);
    QuilletCompositorWindow *window = m_compositor->windowForId(roleAt(0, Roles::WindowRole).toInt());
    QVERIFY(window);

    KorvoSystemInfo info;
    info.adjustOOMScore(600, window);
    QFile score(QString("/proc/%1/oom_score_adj").arg(client->pid()));
    QVERIFY(score.open(QIODevice::ReadOnly));
    QCOMPARE(score.readAll().trimmed(), QByteArray("600"));
}

// The reference shell's launcher starts an entry into the compositor: its placeholder takes the
// window, which fills the screen until the top edge's handle goes home; asked to close, the
// application (a Qt one on wl_shell, as launched) exits and leaves its cover.
void tst_ApplicationWindows::launchedApplicationShowsAndCloses()
{
    const QString directory = TestEnvironment::makeScratchDirectory("launchable");
    QFile entry(directory + "/launched.desktop");
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Launched\n"
                "Exec=" QTCLIENT_PROGRAM " --app-id quillet.test.launched --title \"Launched app\" %U\n");
    entry.close();

    auto *home = qobject_cast<QQuickItem *>(m_application->mainWindowInstance()->rootObject());
    QVERIFY(home);
    auto *launcher = home->findChild<QQuickItem *>("launcherGrid");
    auto *applications = home->findChild<LauncherFolderModel *>("launcherModel");
    QVERIFY(launcher && applications);
    applications->setDirectories({ directory });
    QCOMPARE(applications->rowCount(), 1);
    QVERIFY(QMetaObject::invokeMethod(launcher, "launch", Q_ARG(QVariant, QVariant::fromValue(applications->get(0)))));
    QCOMPARE(m_switcher->rowCount(), 1);
    QCOMPARE(roleAt(0, Roles::PendingRole).toBool(), true);

    QTRY_COMPARE_WITH_TIMEOUT(roleAt(0, Roles::RunningRole).toBool(), true, ClientStartMs);
    const qint64 pid = roleAt(0, Roles::ProcessIdRole).toLongLong();
    const auto stop = qScopeGuard([pid] { ::kill(pid_t(pid), SIGKILL); });
    QCOMPARE(m_switcher->rowCount(), 1);
    QFile environment(QString("/proc/%1/environ").arg(pid));
    QVERIFY(environment.open(QIODevice::ReadOnly));
    const QList<QByteArray> variables = environment.readAll().split('\0');
    QVERIFY(variables.contains("QT_WAYLAND_SHELL_INTEGRATION=wl-shell"));
    QVERIFY(variables.contains("WAYLAND_DISPLAY=" + m_compositor->socketName()));

    // The window fills the screen; the handle at the top edge brings the home screen back.
    const int windowId = roleAt(0, Roles::WindowRole).toInt();
    QuilletCompositorWindow *window = m_compositor->windowForId(windowId);
    QVERIFY(window);
    auto *layer = m_compositor->findChild<QQuickItem *>("compositor");
    QVERIFY(layer && layer->parentItem() == home->window()->contentItem());
    QTRY_COMPARE(layer->property("current").value<QObject *>(), window);
    QVERIFY(window->isEnabled() && window->opacity() == 1);
    QCOMPARE(window->size(), home->size());
    QTest::mouseClick(home->window(), Qt::LeftButton, {}, QPoint(home->width() / 2, 8));
    QTRY_VERIFY(!layer->property("current").value<QObject *>());
    QVERIFY(m_compositor->activateWindow(windowId));
    QCOMPARE(layer->property("current").value<QObject *>(), window);
    QVERIFY(!m_compositor->activateWindow(windowId + 1000));
    // A swipe down from the top edge, away from the handle, goes home too.
    QTest::mousePress(home->window(), Qt::LeftButton, {}, QPoint(40, 4));
    QTest::mouseMove(home->window(), QPoint(40, 40));
    QTest::mouseMove(home->window(), QPoint(40, 90));
    QTest::mouseRelease(home->window(), Qt::LeftButton, {}, QPoint(40, 90));
    QTRY_VERIFY(!layer->property("current").value<QObject *>());
    QVERIFY(m_compositor->activateWindow(windowId));

    QVERIFY(m_compositor->closeWindow(windowId));
    QTRY_VERIFY_WITH_TIMEOUT(!m_compositor->windowForId(windowId), 10000);
    QVERIFY(!layer->property("current").value<QObject *>());
    QCOMPARE(m_switcher->rowCount(), 1);
    QCOMPARE(roleAt(0, Roles::RunningRole).toBool(), false);
}

// A window whose client takes its content off the screen leaves the models, and comes back as a
// window when the client shows content again.
void tst_ApplicationWindows::windowTakenOffTheScreenLeavesAndReturns()
{
    auto client = startClient(RAWCLIENT_PROGRAM, { "unmap" });
    QVERIFY(client);
    QTRY_COMPARE_WITH_TIMEOUT(m_windows->rowCount(), 1, ClientStartMs);
    client->process->write("unmap\n");
    QTRY_COMPARE(m_windows->rowCount(), 0);
    QVERIFY(m_compositor->windowIds().isEmpty());
    client->process->write("map\n");
    QTRY_COMPARE(m_windows->rowCount(), 1);
    QCOMPARE(m_compositor->windowForId(m_compositor->windowIds().value(0))->processId(), client->pid());
    verifyConsistent();
}

// A window of an application that is not in front, shown anew or hidden and shown again, is
// announced but takes neither the screen nor the keyboard; the application in front keeps both.
void tst_ApplicationWindows::backgroundWindowDoesNotTakeTheScreen()
{
    auto front = startQtClient("quillet.test.front");
    QVERIFY(front);
    QTRY_COMPARE_WITH_TIMEOUT(windowsOf(front->pid()).count(), 1, ClientStartMs);
    QuilletCompositorWindow *frontWindow = windowsOf(front->pid()).first();
    QVERIFY(m_compositor->activateWindow(frontWindow->windowId()));
    QTRY_VERIFY(front->printed("active"));
    auto *layer = m_compositor->findChild<QQuickItem *>("compositor");
    QVERIFY(layer);

    auto background = startClient(RAWCLIENT_PROGRAM, { "unmap" });
    QVERIFY(background);
    for (int round = 0; round < 3; ++round) {
        QTRY_COMPARE_WITH_TIMEOUT(windowsOf(background->pid()).count(), 1, ClientStartMs);
        QCOMPARE(layer->property("announced").value<QObject *>(), windowsOf(background->pid()).first());
        QTest::qWait(200);
        QCOMPARE(layer->property("current").value<QObject *>(), frontWindow);
        QVERIFY(!front->printed("inactive"));
        background->process->write("unmap\n");
        QTRY_VERIFY(windowsOf(background->pid()).isEmpty());
        background->process->write("map\n");
    }
    // Brought forward by the user, it is shown.
    QTRY_COMPARE_WITH_TIMEOUT(windowsOf(background->pid()).count(), 1, ClientStartMs);
    QVERIFY(m_compositor->activateWindow(windowsOf(background->pid()).first()->windowId()));
    QCOMPARE(layer->property("current").value<QObject *>(), windowsOf(background->pid()).first());
    QTRY_VERIFY(front->printed("inactive"));
}

// A client is asked to draw only while the user sees something of its window: its cover on the
// home screen at the cover rate, nothing while another application hides the home screen, and
// once brought forward, within a frame of the home window and then at the home window's rate.
void tst_ApplicationWindows::framesGoOnlyWhereTheWindowIsSeen()
{
    QQuickWindow *home = m_application->mainWindowInstance();
    QMutex swapsLock;
    QVector<qint64> swaps;
    const auto swapped = connect(
        home, &QQuickWindow::frameSwapped, home,
        [&] {
            QMutexLocker locker(&swapsLock);
            swaps.append(monotonicUs());
        },
        Qt::DirectConnection);
    const auto stopStamping = qScopeGuard([&] { disconnect(swapped); });

    auto drawing = startClient(RAWCLIENT_PROGRAM, { "frames" });
    QVERIFY(drawing);
    QTRY_COMPARE_WITH_TIMEOUT(windowsOf(drawing->pid()).count(), 1, ClientStartMs);
    QuilletCompositorWindow *window = windowsOf(drawing->pid()).first();
    QCOMPARE(window->coverFrameRate(), QuilletCompositorWindow::DefaultCoverFrameRate);
    // An application not in front: only its cover on the home screen shows it.
    QTRY_VERIFY(window->coverVisible());
    constexpr int CoverRate = 4;
    constexpr int CoverSeconds = 2;
    window->setCoverFrameRate(CoverRate);
    QTest::qWait(300);
    int before = frameTimes(*drawing).size();
    QTest::qWait(CoverSeconds * 1000);
    const int coverFrames = frameTimes(*drawing).size() - before;
    QVERIFY2(coverFrames >= 1 && coverFrames <= CoverSeconds * CoverRate + 1,
             qPrintable(QString("%1 frames in %2 s at a cover rate of %3").arg(coverFrames).arg(CoverSeconds).arg(CoverRate)));

    // Another application in front hides the home screen, and the cover with it.
    auto front = startClient(RAWCLIENT_PROGRAM, { "show" });
    QVERIFY(front);
    QTRY_COMPARE_WITH_TIMEOUT(windowsOf(front->pid()).count(), 1, ClientStartMs);
    QVERIFY(m_compositor->activateWindow(windowsOf(front->pid()).first()->windowId()));
    QTRY_VERIFY(!window->coverVisible());
    QTest::qWait(300);
    before = frameTimes(*drawing).size();
    QTest::qWait(1000);
    QCOMPARE(frameTimes(*drawing).size(), before);

    // Brought forward: a frame before the home window has swapped a second one since.
    const qint64 shownAt = monotonicUs();
    QVERIFY(m_compositor->activateWindow(window->windowId()));
    QTRY_VERIFY(frameTimes(*drawing).size() > before);
    const qint64 arrived = frameTimes(*drawing).at(before);
    {
        QMutexLocker locker(&swapsLock);
        const int swapsBetween = int(std::count_if(swaps.cbegin(), swaps.cend(),
                                                   [&](qint64 at) { return at > shownAt && at < arrived; }));
        QVERIFY2(swapsBetween <= 1, qPrintable(QString("%1 frames swapped before the window's").arg(swapsBetween)));
    }
    // Shown, it draws as often as the home window: faster than any cover rate.
    QTRY_VERIFY_WITH_TIMEOUT(frameTimes(*drawing).size() > before + 2 * CoverSeconds * CoverRate, 10000);
}

// A real Qt application's popup menu is shown over its window, where the application put it,
// and goes when the application dismisses it.
void tst_ApplicationWindows::popupMenuShowsAndGoes()
{
    auto client = startQtClient("quillet.test.menu");
    QVERIFY(client);
    QTRY_COMPARE_WITH_TIMEOUT(windowsOf(client->pid()).count(), 1, ClientStartMs);
    QuilletCompositorWindow *window = windowsOf(client->pid()).first();
    QVERIFY(m_compositor->activateWindow(window->windowId()));
    QTRY_VERIFY(client->printed("active"));
    const auto menus = [window] {
        QList<QQuickItem *> found;
        const QList<QQuickItem *> items = window->findChildren<QQuickItem *>();
        for (QQuickItem *item : items) {
            if (item->size() == QSizeF(120, 160) && item->isVisible())
                found.append(item);
        }
        return found;
    };
    QVERIFY(menus().isEmpty());
    // A menu opens on the user's tap, as Qt makes a popup only after an input event.
    QQuickWindow *home = m_application->mainWindowInstance();
    QTest::mouseClick(home, Qt::LeftButton, {}, QPoint(home->width() / 2, home->height() / 2));
    QTRY_VERIFY(client->printed("pressed"));
    client->process->write("menu\n");
    QTRY_COMPARE_WITH_TIMEOUT(menus().count(), 1, 10000);
    QCOMPARE(m_compositor->windowIds().count(), 1);
    client->process->write("dismiss\n");
    QTRY_VERIFY(menus().isEmpty());
}

// A client's requests to open a URL reach the shell with the applications that can open them, as
// many as a client is allowed in a while; a URL without a scheme does not.
void tst_ApplicationWindows::openUrlRequestReachesTheShell()
{
    QList<QUrl> requests;
    connect(m_compositor, &QuilletCompositor::openUrlRequested, this,
            [&requests](const QUrl &url) { requests.append(url); });
    const auto disconnectSpy = qScopeGuard([this] { disconnect(m_compositor, &QuilletCompositor::openUrlRequested, this, nullptr); });
    QStringList arguments { "--open-url", "no-scheme" };
    QList<QUrl> allowed;
    for (int i = 1; i <= 8; ++i) {
        const QString url = QString("quillet-test:%1").arg(i);
        arguments << "--open-url" << url;
        if (i <= 5)
            allowed << QUrl(url);
    }
    auto client = startQtClient("quillet.test.url", arguments);
    QVERIFY(client);
    QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 5, ClientStartMs);
    QTest::qWait(500);
    QCOMPARE(requests, allowed);
}

void tst_ApplicationWindows::hostileClientsLeaveTheModelsConsistent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("crashes after showing its window") << "crash";
    QTest::newRow("never commits a buffer") << "nobuffer";
    QTest::newRow("floods the compositor with windows") << "flood";
}

// Beside a well-behaved client, a hostile one comes and goes; the well-behaved one keeps its
// single entry, and every entry names a live window.
void tst_ApplicationWindows::hostileClientsLeaveTheModelsConsistent()
{
    QFETCH(QString, kind);
    auto good = startQtClient("quillet.test.good");
    QVERIFY(good);
    QTRY_COMPARE_WITH_TIMEOUT(m_switcher->rowCount(), 1, ClientStartMs);

    std::unique_ptr<Client> hostile;
    if (kind == "crash") {
        hostile = startQtClient("quillet.test.crash");
        QVERIFY(hostile);
        QTRY_COMPARE_WITH_TIMEOUT(m_windows->rowCount(), 2, ClientStartMs);
        ::kill(pid_t(hostile->pid()), SIGABRT);
        QTRY_COMPARE_WITH_TIMEOUT(hostile->process->state(), QProcess::NotRunning, 10000);
    } else if (kind == "nobuffer") {
        hostile = startClient(RAWCLIENT_PROGRAM, { "nobuffer" });
        QVERIFY(hostile);
        QTRY_VERIFY_WITH_TIMEOUT(hostile->printed("ready"), ClientStartMs);
        QTest::qWait(500);
        QCOMPARE(m_windows->rowCount(), 1);
    } else {
        hostile = startClient(RAWCLIENT_PROGRAM, { "flood", "500" });
        QVERIFY(hostile);
        QTRY_COMPARE_WITH_TIMEOUT(hostile->process->state(), QProcess::NotRunning, 20000);
        QVERIFY(hostile->printed("disconnected"));
    }
    verifyConsistent();
    QTRY_COMPARE(m_windows->rowCount(), 1);
    // A crashed application's entry may stay as its cover, without a window.
    QList<qint64> running;
    for (int row = 0; row < m_switcher->rowCount(); ++row) {
        if (roleAt(row, Roles::RunningRole).toBool())
            running.append(roleAt(row, Roles::ProcessIdRole).toLongLong());
        else
            QCOMPARE(roleAt(row, Roles::ProcessIdRole).toInt(), -1);
    }
    QCOMPARE(running, QList<qint64> { good->pid() });
    verifyConsistent();
}

namespace {

int openDescriptors()
{
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).count());
}

qint64 residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

enum class Outcome { Disconnected, Connected, Either };

} // namespace

Q_DECLARE_METATYPE(Outcome)

void tst_ApplicationWindows::hostileClientLeavesTheCompositorServing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("instances");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("two windows, killed while the first is current") << QStringList { "flood", "2" } << 1 << Outcome::Connected;
    QTest::newRow("surface destroyed, then its xdg_surface used") << QStringList { "destroyedsurface" } << 1 << Outcome::Disconnected;
    QTest::newRow("child shown after its parent window is gone") << QStringList { "orphanchild" } << 1 << Outcome::Either;
    QTest::newRow("window made a sub-surface of itself") << QStringList { "selfsubsurface" } << 1 << Outcome::Disconnected;
    QTest::newRow("window made a sub-surface of its grandchild") << QStringList { "subsurfacecycle" } << 1 << Outcome::Disconnected;
    QTest::newRow("pool larger than its file") << QStringList { "shmlarge" } << 1 << Outcome::Disconnected;
    QTest::newRow("file truncated after the first frame") << QStringList { "shmtruncate" } << 1 << Outcome::Disconnected;
    QTest::newRow("surfaces without a role, beyond the bound") << QStringList { "surfaces", "5000" } << 1 << Outcome::Disconnected;
    QTest::newRow("sub-surfaces beyond the bound") << QStringList { "subsurfaces", "2000" } << 1 << Outcome::Disconnected;
    QTest::newRow("windows without a buffer, beyond the bound") << QStringList { "nobuffer", "100" } << 1 << Outcome::Disconnected;
    QTest::newRow("eight clients with windows never shown") << QStringList { "nobuffer", "32" } << 8 << Outcome::Connected;
    QTest::newRow("URL pieces beyond the bound") << QStringList { "urlpieces", "100" } << 1 << Outcome::Disconnected;
    QTest::newRow("descriptors beyond what a connection may hold") << QStringList { "descriptors", "1120" } << 1 << Outcome::Disconnected;
    QTest::newRow("connections beyond a process's share") << QStringList { "connections", "1500" } << 1 << Outcome::Connected;
}

// Each hostile client is disconnected or leaves, and nothing of it stays; a well-behaved client's
// first frame then reaches the compositor at once. Clients that may stay connected are held while
// the well-behaved one comes.
void tst_ApplicationWindows::hostileClientLeavesTheCompositorServing()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, instances);
    QFETCH(Outcome, outcome);
    // A well-behaved client first, so that what the first drawn frame opens counts as baseline.
    QVERIFY(firstFrameMs() >= 0);
    const int descriptors = openDescriptors();
    const qint64 memory = residentKiB();

    std::vector<std::unique_ptr<Client>> hostile;
    for (int i = 0; i < instances; ++i) {
        hostile.push_back(startClient(RAWCLIENT_PROGRAM, arguments));
        QVERIFY(hostile.back());
    }
    // Its windows are brought to the front, so that they are drawn.
    QSet<int> activated;
    const auto ready = [this, &activated](Client &client) {
        const QList<QuilletCompositorWindow *> windows = windowsOf(client.pid());
        for (QuilletCompositorWindow *window : windows) {
            if (!activated.contains(window->windowId()) && m_compositor->activateWindow(window->windowId()))
                activated.insert(window->windowId());
        }
        return client.printed("ready") || client.process->state() == QProcess::NotRunning;
    };
    for (const auto &client : hostile)
        QTRY_VERIFY_WITH_TIMEOUT(ready(*client), ClientStartMs);
    for (const auto &client : hostile)
        QVERIFY2(client->printed("ready"), qPrintable("exit code " + QString::number(client->process->exitCode())));

    if (outcome == Outcome::Disconnected) {
        for (const auto &client : hostile) {
            QTRY_VERIFY_WITH_TIMEOUT(client->printed("disconnected"), 10000);
            QTRY_COMPARE(client->process->state(), QProcess::NotRunning);
        }
    } else if (outcome == Outcome::Connected) {
        if (arguments.first() == "flood") {
            // The shell brings back the client's other window as the current one goes.
            QTRY_COMPARE_WITH_TIMEOUT(windowsOf(hostile.front()->pid()).count(), 2, ClientStartMs);
            QVERIFY(m_compositor->activateWindow(windowsOf(hostile.front()->pid()).first()->windowId()));
        } else {
            const qint64 ms = firstFrameMs();
            QVERIFY2(ms >= 0 && ms < 1000, qPrintable(QString::number(ms) + " ms"));
        }
        QTest::qWait(200);
        for (const auto &client : hostile)
            QVERIFY(!client->printed("disconnected"));
    } else {
        QTest::qWait(500);
    }
    hostile.clear();
    QTRY_VERIFY(m_compositor->windowIds().isEmpty());

    const qint64 ms = firstFrameMs();
    QVERIFY2(ms >= 0 && ms < 1000, qPrintable(QString::number(ms) + " ms"));
    verifyConsistent();
    QTRY_VERIFY2(openDescriptors() <= descriptors, qPrintable(QString("%1 descriptors, %2 before").arg(openDescriptors()).arg(descriptors)));
    // Freed memory need not go back to the system at once; what a client made the compositor
    // allocate must not stay with it.
    QVERIFY2(residentKiB() < memory + 48 * 1024, qPrintable(QString("%1 KiB, %2 KiB before").arg(residentKiB()).arg(memory)));
}

// A real application with a dialog, whose main window the user brings back through its cover,
// quits: as its current window goes, the shell brings back its other one, while the client is
// being destroyed.
void tst_ApplicationWindows::applicationWithDialogQuitsAfterItsCoverIsTapped()
{
    for (int run = 0; run < 20; ++run) {
        auto client = startClient(QTCLIENT_PROGRAM, { "--app-id", "quillet.test.quits", "--title", "Main", "--dialog" });
        QVERIFY(client);
        QTRY_COMPARE_WITH_TIMEOUT(windowsOf(client->pid()).count(), 1, ClientStartMs);
        QVERIFY(m_compositor->activateWindow(windowsOf(client->pid()).first()->windowId()));
        QTRY_COMPARE_WITH_TIMEOUT(windowsOf(client->pid()).count(), 2, ClientStartMs);
        QVERIFY(m_compositor->activateWindow(windowsOf(client->pid()).first()->windowId()));
        client->process->write("quit\n");
        QTRY_COMPARE_WITH_TIMEOUT(client->process->state(), QProcess::NotRunning, 10000);
        QCOMPARE(client->process->exitStatus(), QProcess::NormalExit);
        QTRY_VERIFY(windowsOf(client->pid()).isEmpty());
        while (m_switcher->rowCount() > 0)
            m_switcher->remove(0);
    }
    const qint64 ms = firstFrameMs();
    QVERIFY2(ms >= 0 && ms < 1000, qPrintable(QString::number(ms) + " ms"));
}

// With the process out of descriptors, the compositor stops accepting for a while instead of
// retrying at once; it takes clients again once descriptors are free.
void tst_ApplicationWindows::exhaustedDescriptorsPauseAccepting()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer runtime opens a pipe to test memory before it trusts a type check, and a log
    // file for its report: in a process out of descriptors it reports faults that are not there.
    QSKIP("a process out of descriptors cannot be checked by the sanitizers");
#endif
    rlimit original {};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &original), 0);
    const auto restore = qScopeGuard([&original] { setrlimit(RLIMIT_NOFILE, &original); });
    rlimit scarce = original;
    scarce.rlim_cur = rlim_t(openDescriptors() + 8);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &scarce), 0);

    auto hostile = startClient(RAWCLIENT_PROGRAM, { "connections", "15" });
    QVERIFY(hostile);
    QTRY_VERIFY_WITH_TIMEOUT(hostile->printed("ready"), ClientStartMs);
    rusage before {};
    getrusage(RUSAGE_SELF, &before);
    QTest::qWait(1000);
    rusage after {};
    getrusage(RUSAGE_SELF, &after);
    const auto ms = [](const rusage &usage) {
        return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    };
    QVERIFY2(ms(after) - ms(before) < 300, qPrintable(QString::number(ms(after) - ms(before)) + " ms of processor time"));

    hostile.reset();
    setrlimit(RLIMIT_NOFILE, &original);
    const qint64 frame = firstFrameMs();
    QVERIFY2(frame >= 0 && frame < 1000, qPrintable(QString::number(frame) + " ms"));
}

int main(int argc, char **argv)
{
    // Real OpenGL on the virtual X server: client buffers become textures.
    if (!qEnvironmentVariableIsEmpty("QUILLET_X_DISPLAY")) {
        qputenv("DISPLAY", qgetenv("QUILLET_X_DISPLAY"));
        qputenv("QT_QPA_PLATFORM", "xcb");
        qunsetenv("QT_QUICK_BACKEND");
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
        // Kept loaded, so the leak checker can tell the driver's own allocations apart.
        dlopen(QUILLET_MESA_SOFTWARE_DRIVER, RTLD_NOW | RTLD_NODELETE);
    }
    HomeStartup::addQmlDirectory(); // the reference shell of the build tree
    HomeApplication application(argc, argv, QString());
    tst_ApplicationWindows test(&application);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_applicationwindows.moc"
