// The notification server under load, with views attached to its models: 10,000 notifications
// from 20 concurrent client processes, then 50 clients killed in the middle of a flood. Every id
// a client was given must be listed exactly once. After a warm-up of twice a round's load sets
// the baseline, three rounds follow; once everything is closed after each, the process's heap
// must be within 5 % of the baseline.
//
// Run it as `bench_notificationload` inside the test environment (scripts/bench does); it
// starts copies of itself as the clients (`bench_notificationload --client <count>`), prints
// "LOAD <name> <value>" lines and exits non-zero when a check fails.
#include "korvonotificationgroupmodel.h"
#include "korvonotificationlistmodel.h"
#include "notificationmanager.h"
#include "quilletnotification.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const int SteadyClients = 20;
const int SteadyPerClient = 500;
const int FloodClients = 50;
const int FloodPerClient = 100000; // more than any client gets through before it is killed
const int FloodAcknowledgedBeforeKill = 2000;
const int InFlight = 32; // calls a client keeps waiting for at once
const double HeapTolerance = 0.05;
const int Rounds = 3;

// ---- the client --------------------------------------------------------------------------

// Prints "name <unique bus name>", then sends `count` notifications, keeping a few calls in
// flight, and prints "<id>" for each one the server acknowledges, at once, so that a client
// killed at any moment has reported every id it was given.
int runClient(int count)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 1;
    const QByteArray name = "name " + bus.baseService().toUtf8() + '\n';
    if (::write(STDOUT_FILENO, name.constData(), size_t(name.size())) != name.size())
        return 1;
    int sent = 0;
    int answered = 0;
    std::function<void()> sendOne;
    sendOne = [&] {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QLatin1String(NotificationManager::ServiceName), QLatin1String(NotificationManager::ObjectPath),
            QLatin1String(NotificationManager::ServiceName), QStringLiteral("Notify"));
        call << QStringLiteral("load") << 0u << QString() << QStringLiteral("Summary %1").arg(sent)
             << QStringLiteral("Body of notification %1 from %2").arg(sent).arg(::getpid()) << QStringList()
             << QVariantMap{ { QStringLiteral("category"), QStringLiteral("load.%1").arg(sent % 7) } } << -1;
        ++sent;
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), qApp);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [&](QDBusPendingCallWatcher *w) {
            const QDBusPendingReply<uint> reply = *w;
            w->deleteLater();
            if (reply.isValid()) {
                const QByteArray line = QByteArray::number(reply.value()) + '\n';
                if (::write(STDOUT_FILENO, line.constData(), size_t(line.size())) != line.size())
                    QCoreApplication::exit(1);
            }
            if (++answered == count)
                QCoreApplication::quit();
            else if (sent < count)
                sendOne();
        });
    };
    for (int i = 0; i < InFlight && sent < count; ++i)
        sendOne();
    return QCoreApplication::exec();
}

// ---- the server --------------------------------------------------------------------------

// Lets the server side settle: deferred deletions done, the bus connection's thread idle, the
// views' JavaScript garbage collected.
void settle(QQmlEngine &engine)
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    engine.collectGarbage();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void closeEverything(QQmlEngine &engine)
{
    NotificationManager *manager = NotificationManager::instance(true);
    for (uint id : manager->notificationIds())
        manager->CloseNotification(id);
    settle(engine);
}

// A client process and the ids it reported.
struct Client
{
    std::unique_ptr<QProcess> process;
    QByteArray pending;
    QString busName;
    QList<uint> ids;

    void read()
    {
        pending += process->readAllStandardOutput();
        int end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            if (line.startsWith("name "))
                busName = QString::fromUtf8(line.mid(5));
            else
                ids.append(line.toUInt());
            pending.remove(0, end + 1);
        }
    }
};

std::vector<std::unique_ptr<Client>> startClients(int clients, int perClient)
{
    std::vector<std::unique_ptr<Client>> result;
    for (int i = 0; i < clients; ++i) {
        auto client = std::make_unique<Client>();
        client->process = std::make_unique<QProcess>();
        client->process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Client *raw = client.get();
        QObject::connect(client->process.get(), &QProcess::readyReadStandardOutput, [raw] { raw->read(); });
        client->process->start(QCoreApplication::applicationFilePath(),
                               { QStringLiteral("--client"), QString::number(perClient) });
        result.push_back(std::move(client));
    }
    return result;
}

int acknowledged(const std::vector<std::unique_ptr<Client>> &clients)
{
    int count = 0;
    for (const auto &client : clients)
        count += client->ids.size();
    return count;
}

// Runs the event loop until `done` or the time is up; false on time-out.
template<typename Done>
bool runUntil(Done done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Bytes the allocator has handed out and not had back, once the process has been idle for a
// second (the bus connections of dead clients are wound up and the closing signals sent) and has
// settled.
size_t heapInUse(QQmlEngine &engine)
{
    runUntil([] { return false; }, 1000);
    settle(engine);
    malloc_trim(0);
    return mallinfo2().uordblks;
}

void report(const char *name, double value)
{
    std::printf("LOAD %s %.10g\n", name, value);
    std::fflush(stdout);
}

// Each id listed in the model, with how often.
QHash<uint, int> listedIds(KorvoNotificationListModel &model)
{
    QHash<uint, int> listed;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (auto *notification = qobject_cast<QuilletNotification *>(model.get(row)))
            ++listed[notification->id()];
    }
    return listed;
}

// Every acknowledged id is a notification of the manager's and listed exactly once; returns the
// number of faults.
int checkListed(const std::vector<std::unique_ptr<Client>> &clients, KorvoNotificationListModel &model)
{
    NotificationManager *manager = NotificationManager::instance(true);
    const QHash<uint, int> listed = listedIds(model);
    QSet<uint> seen;
    int faults = 0;
    for (const auto &client : clients) {
        for (uint id : client->ids) {
            if (seen.contains(id) || !manager->notification(id) || listed.value(id) != 1)
                ++faults;
            seen.insert(id);
        }
    }
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        if (it.value() != 1)
            ++faults;
    }
    return faults;
}

// One round of load: the steady clients, then the flood; then, with `close`, everything is
// closed. Returns the number of faults found.
int loadRound(KorvoNotificationListModel &model, QQmlEngine &engine, bool close = true)
{
    NotificationManager *manager = NotificationManager::instance(true);
    int faults = 0;
    const int listedAtStart = model.rowCount();
    QElapsedTimer timer;
    timer.start();
    auto steady = startClients(SteadyClients, SteadyPerClient);
    if (!runUntil([&] { return acknowledged(steady) == SteadyClients * SteadyPerClient; }, 300000)) {
        std::fprintf(stderr, "load: only %d of %d notifications acknowledged\n", acknowledged(steady),
                     SteadyClients * SteadyPerClient);
        ++faults;
    }
    report("steady-seconds", timer.elapsed() / 1000.0);
    report("steady-acknowledged", acknowledged(steady));
    for (auto &client : steady)
        client->process->waitForFinished();

    // The flood: killed once they have been given some ids, with more calls on the way.
    timer.restart();
    auto flood = startClients(FloodClients, FloodPerClient);
    runUntil([&] { return acknowledged(flood) >= FloodAcknowledgedBeforeKill; }, 300000);
    for (auto &client : flood)
        ::kill(pid_t(client->process->processId()), SIGKILL);
    for (auto &client : flood) {
        client->process->waitForFinished();
        client->read();
    }
    // The bus still delivers what a killed client sent before it died. Once the bus has dropped
    // its name, every such call is in this process's queue, and settling handles it.
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    for (auto &client : flood) {
        if (!client->busName.isEmpty())
            runUntil([&] { return !bus->isServiceRegistered(client->busName).value(); }, 10000);
    }
    settle(engine);
    report("flood-acknowledged", acknowledged(flood));
    report("flood-seconds", timer.elapsed() / 1000.0);

    std::vector<std::unique_ptr<Client>> everyone;
    for (auto &client : steady)
        everyone.push_back(std::move(client));
    for (auto &client : flood)
        everyone.push_back(std::move(client));
    const int listingFaults = checkListed(everyone, model);
    report("listed", model.rowCount());
    report("listing-faults", listingFaults);
    faults += listingFaults;
    // Ids given to no one, from calls in flight when their client died, are listed too.
    report("unacknowledged-listed", model.rowCount() - listedAtStart - acknowledged(everyone));
    if (!close)
        return faults;

    closeEverything(engine);
    if (!manager->notificationIds().isEmpty() || model.rowCount() != 0)
        ++faults;
    return faults;
}

const char *const ViewDocument = R"(
import QtQuick 2.6
Item {
    width: 480; height: 1280
    ListView {
        id: list
        objectName: "list"
        width: parent.width / 2; height: parent.height
        model: notifications
        delegate: Text { width: list.width; height: 40; text: model.object.summary + " " + model.object.body }
    }
    ListView {
        x: parent.width / 2
        width: parent.width / 2; height: parent.height
        model: groups
        delegate: Text { height: 40; text: model.object ? model.object.category + " " + model.object.memberCount : "" }
    }
}
)";

int runServer()
{
    NotificationManager::instance(true);
    if (!QDBusConnection::sessionBus().interface()->isServiceRegistered(QLatin1String(NotificationManager::ServiceName))) {
        std::fprintf(stderr, "load: the notification server is not on the session bus\n");
        return 1;
    }

    KorvoNotificationListModel model;
    KorvoNotificationGroupModel groups;
    groups.setSourceModel(&model);
    groups.setGroupProperty(QStringLiteral("category"));

    QQmlEngine engine;
    engine.rootContext()->setContextProperty(QStringLiteral("notifications"), &model);
    engine.rootContext()->setContextProperty(QStringLiteral("groups"), &groups);
    QQmlComponent component(&engine);
    component.setData(ViewDocument, QUrl());
    std::unique_ptr<QObject> root(component.create());
    auto *item = qobject_cast<QQuickItem *>(root.get());
    if (!item) {
        std::fprintf(stderr, "load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    QQuickWindow window;
    window.resize(480, 1280);
    item->setParentItem(window.contentItem());
    window.show();

    // The baseline is taken after twice the load of a round: the containers of Qt, of the bus
    // library and of ours keep the capacity they grew to (the event queue, message pools, object
    // and row lists), which is not a leak, and no later round reaches that size again. A leak is
    // what the later rounds add on top.
    int faults = loadRound(model, engine, false);
    faults += loadRound(model, engine);
    const size_t heapBefore = heapInUse(engine);
    report("heap-before-bytes", heapBefore);

    for (int round = 1; round <= Rounds; ++round) {
        faults += loadRound(model, engine);
        const size_t heapAfter = heapInUse(engine);
        const double growth = (double(heapAfter) - double(heapBefore)) / double(heapBefore);
        report(qPrintable(QStringLiteral("round-%1-heap-after-bytes").arg(round)), heapAfter);
        report(qPrintable(QStringLiteral("round-%1-heap-growth").arg(round)), growth);
        if (growth > HeapTolerance) {
            std::fprintf(stderr, "load: the heap grew by %.1f %% (allowed %.0f %%)\n", growth * 100,
                         HeapTolerance * 100);
            ++faults;
        }
    }
    return faults == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--client") == 0) {
        QCoreApplication app(argc, argv);
        return runClient(QByteArray(argv[2]).toInt());
    }
    QGuiApplication app(argc, argv);
    return runServer();
}
