/*
 * Drives NotificationManager through its desktop-notification service on the session bus and
 * through direct in-process calls, checking replies, emitted signals and the resulting
 * notifications. Outside clients are real processes, notify-send, gdbus and python scripts run
 * through TestEnvironment, some as the nobody user, while callServer sends calls from a second Qt
 * connection without blocking the event loop the server answers on. initTestCase creates the
 * manager, after which manager() only looks it up, and cleanup closes every notification and
 * flushes deferred deletions between tests. The tests cover replacement and close rules, remote
 * actions carried in hints, timestamps, expiry, per-user and per-owner isolation, malformed calls
 * and load.
 */
#include "dbusmock.h"
#include "mremoteaction.h"
#include "notificationlistmodel.h"
#include "notificationmanager.h"
#include "notificationmanageradaptor.h"
#include "quilletnotification.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QtTest>

namespace {

// Well-known name, object path and interface of the notification service; the interface name
// equals the service name.
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

// A second connection to the session bus: a client of the server, as another process would be.
QDBusConnection clientConnection()
{
    // Named "client", so repeated calls share one connection, apart from the default sessionBus()
    // connection.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
}

QDBusMessage notifyCall(const QVariantList &arguments)
{
    // Arguments go out exactly as given, QVariant types included, so the server's own signature
    // checking decides whether a call is accepted.
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    call.setArguments(arguments);
    return call;
}

// The server answers from this thread's event loop, so a client call must not block it.
QDBusMessage callServer(const QDBusMessage &call)
{
    QDBusPendingCallWatcher watcher(clientConnection().asyncCall(call));
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // The finished signal may already have fired; entering the loop then would wait forever, so it
    // is only entered while the call is still pending.
    if (!watcher.isFinished())
        loop.exec();
    return watcher.reply();
}

uint runNotifySend(const QStringList &arguments)
{
    QByteArray output;
    // -p makes notify-send print the new id; a non-zero exit or unparsable output yields 0, which
    // the load test below shows no real id takes.
    if (TestEnvironment::run(QStringList { QStringLiteral("notify-send"), QStringLiteral("-p") } + arguments, &output) != 0)
        return 0;
    return output.trimmed().toUInt();
}

} // namespace

// Receives the server's signals on the client connection.
class SignalObserver : public QObject
{
    Q_OBJECT
public:
    QList<QPair<uint, uint>> closed;
public slots:
    // Records each NotificationClosed as an (id, reason) pair in arrival order.
    void notificationClosed(uint id, uint reason) { closed.append({ id, reason }); }
};

class tst_NotificationManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void notifySendArrivesReplacesAndCloses();
    void serverInformationAndCapabilities();
    void actionInvokedReachesTheSender();
    void remoteActionIsSentOnlyWhenInvoked();
    void remoteActionsListTargetsWithoutDecoding();
    void inProcessNotifyAndClose();
    void timestampHint_data();
    void timestampHint();
    void expiryClosesAsExpired();
    void transientClosesOnceDisplayed();
    void removeRequestedHonoursUserRemovable();
    void categoryAndOwnerLookups();
    void replacesIdAndCloseOverDBus_data();
    void replacesIdAndCloseOverDBus();
    void anotherUsersNotificationIsLeftAlone_data();
    void anotherUsersNotificationIsLeftAlone();
    void freeReplacementIdIsNotHandedOutAgain();
    void getNotificationsAnswersOnlyTheCallersOwn();
    void badArgumentsGetAnErrorAndTheServerGoesOn_data();
    void badArgumentsGetAnErrorAndTheServerGoesOn();
    void actionsBeyondTheLimitAreDropped();
    void fiveThousandNotificationsFromOneClient();

private:
    // Passing false only looks the instance up; initTestCase has already created it.
    NotificationManager *manager() const { return NotificationManager::instance(false); }
};

void tst_NotificationManager::initTestCase()
{
    // No manager may exist before this point; creating one must also register the service name on
    // the session bus.
    QVERIFY(!NotificationManager::instance(false));
    QVERIFY(NotificationManager::instance(true));
    QVERIFY(QDBusConnection::sessionBus().interface()->isServiceRegistered(Service));
}

void tst_NotificationManager::cleanup()
{
    // Leaves each test with no notifications and no pending deletions.
    for (uint id : manager()->notificationIds())
        manager()->CloseNotification(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_NotificationManager::notifySendArrivesReplacesAndCloses()
{
    NotificationListModel model;
    QAbstractItemModelTester tester(&model);
    QTRY_VERIFY(model.populated());

    // -u critical should become urgency 2, -c the category, and -h string:x-korvo-test:1 a string
    // hint readable by name.
    const uint id = runNotifySend({ "-a", "Mail", "-u", "critical", "-c", "email.arrived", "-h",
                                    "string:x-korvo-test:1", "Hello", "World" });
    QVERIFY(id != 0);
    QCOMPARE(model.itemCount(), 1);
    auto *notification = qobject_cast<QuilletNotification *>(model.get(0));
    QVERIFY(notification);
    QCOMPARE(notification->id(), id);
    QCOMPARE(notification->appName(), QStringLiteral("Mail"));
    QCOMPARE(notification->summary(), QStringLiteral("Hello"));
    QCOMPARE(notification->body(), QStringLiteral("World"));
    QCOMPARE(notification->urgency(), 2);
    QCOMPARE(notification->category(), QStringLiteral("email.arrived"));
    QCOMPARE(notification->hintValue("x-korvo-test").toString(), QStringLiteral("1"));
    // The same values by property name, as filters read them.
    QCOMPARE(notification->property("category").toString(), QStringLiteral("email.arrived"));
    QCOMPARE(notification->property("urgency").toInt(), 2);

    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Replacing with -r keeps the id and the object and reports one dataChanged; without -u the
    // urgency falls back to 1.
    QCOMPARE(runNotifySend({ "-r", QString::number(id), "-a", "Mail", "-c", "email.arrived", "Hello again", "World" }), id);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.itemCount(), 1);
    QCOMPARE(model.get(0), notification);
    QCOMPARE(notification->summary(), QStringLiteral("Hello again"));
    QCOMPARE(notification->urgency(), 1);

    QDBusConnection client = clientConnection();
    SignalObserver observer;
    // Subscribes over the bus so the close is seen as a remote client sees it, besides the
    // manager's own signal.
    QVERIFY(client.connect(Service, Path, Service, "NotificationClosed", &observer, SLOT(notificationClosed(uint, uint))));
    QSignalSpy closed(manager(), &NotificationManager::NotificationClosed);
    QCOMPARE(TestEnvironment::run({ "gdbus", "call", "--session", "--dest", Service, "--object-path", Path, "--method",
                                    Service + ".CloseNotification", QString::number(id) }),
             0);
    QTRY_COMPARE(observer.closed.count(), 1);
    // Reason 3 is the specification's code for a close requested through CloseNotification.
    QCOMPARE(observer.closed.first(), qMakePair(id, 3u));
    QCOMPARE(closed.count(), 1);
    QCOMPARE(model.itemCount(), 0);
    QVERIFY(!manager()->notification(id));
}

void tst_NotificationManager::serverInformationAndCapabilities()
{
    const QDBusMessage info = callServer(QDBusMessage::createMethodCall(Service, Path, Service, "GetServerInformation"));
    QCOMPARE(info.type(), QDBusMessage::ReplyMessage);
    // Four values: name, vendor, version and specification version, the last being 1.2.
    QCOMPARE(info.arguments().count(), 4);
    QCOMPARE(info.arguments().at(3).toString(), QStringLiteral("1.2"));
    const QDBusReply<QStringList> capabilities =
        callServer(QDBusMessage::createMethodCall(Service, Path, Service, "GetCapabilities"));
    QVERIFY(capabilities.value().contains(QStringLiteral("actions")));
}

void tst_NotificationManager::actionInvokedReachesTheSender()
{
    // notify-send -A waits for ActionInvoked, prints the action's name and exits once the
    // notification is closed.
    QProcess notifySend;
    notifySend.start("notify-send", { "-p", "-A", "reply=Reply", "-A", "later=Later", "Subject", "Body" });
    // notify-send runs on its own, so the test waits until the server holds its notification.
    QTRY_COMPARE(manager()->notificationIds().count(), 1);
    const uint id = manager()->notificationIds().first();
    QuilletNotification *notification = manager()->notification(id);
    // Actions arrive as one flat list of key and label pairs, in command-line order.
    QCOMPARE(notification->actions(), QStringList({ "reply", "Reply", "later", "Later" }));

    QSignalSpy invoked(manager(), &NotificationManager::ActionInvoked);
    QSignalSpy closed(manager(), &NotificationManager::NotificationClosed);
    emit notification->actionInvoked(QStringLiteral("reply"));
    // The manager relays the invocation as ActionInvoked, carrying the id and the action key.
    QCOMPARE(invoked.count(), 1);
    QCOMPARE(invoked.first(), QVariantList({ id, QStringLiteral("reply") }));
    // Not resident: the server closes it as dismissed.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(closed.first(), QVariantList({ id, 2u }));
    QTRY_COMPARE_WITH_TIMEOUT(notifySend.state(), QProcess::NotRunning, 10000);
    const QList<QByteArray> lines = notifySend.readAllStandardOutput().trimmed().split('\n');
    // The first line is the id printed for -p, the second the action key notify-send received.
    QCOMPARE(lines, QList<QByteArray>({ QByteArray::number(id), "reply" }));
}

void tst_NotificationManager::remoteActionIsSentOnlyWhenInvoked()
{
    const QString mailPath = QStringLiteral("/com/example/Mail");
    DBusMock mail(DBusMock::SessionBus);
    // A mock session service whose recorded calls show whether the remote action was sent.
    QVERIFY(mail.start("com.example.Mail", mailPath, "com.example.Mail"));
    QVERIFY(mail.addMethod(mailPath, "com.example.Mail", "openInbox", "s", "", ""));
    const QString remoteAction =
        MRemoteAction("com.example.Mail", mailPath, "com.example.Mail", "openInbox", { QStringLiteral("inbox") }).toString();

    // Only the hint whose suffix names a declared action, open, becomes a remote action; the
    // undeclared one is dropped.
    const QVariantMap hints { { "x-korvo-remote-action-open", remoteAction },
                              { "x-korvo-remote-action-undeclared", remoteAction } };
    const QDBusReply<uint> reply = callServer(notifyCall(
        { "Mail", 0u, "", "New mail", "", QStringList { "open", "Open" }, hints, -1 }));
    QVERIFY(reply.isValid());
    QuilletNotification *notification = manager()->notification(reply.value());
    QVERIFY(notification);
    QCOMPARE(notification->remoteActions().count(), 1);
    QCOMPARE(notification->remoteActions().first().toMap().value("method").toString(), QStringLiteral("openInbox"));

    // Neither arrival nor an action the notification does not declare sends anything.
    QTest::qWait(200);
    // The 200 ms waits give any wrongly sent call time to reach the mock before checking that none
    // arrived.
    QVERIFY(mail.calls(mailPath).isEmpty());
    emit notification->actionInvoked(QStringLiteral("undeclared"));
    QTest::qWait(200);
    QVERIFY(mail.calls(mailPath).isEmpty());
    // An undeclared action neither sends a call nor closes the notification.
    QVERIFY(manager()->notification(reply.value()));

    emit notification->actionInvoked(QStringLiteral("open"));
    // Only the declared action sends openInbox, once, with the argument list stored in the remote
    // action.
    QTRY_COMPARE(mail.calls(mailPath).count(), 1);
    QCOMPARE(mail.calls(mailPath).first().first, QStringLiteral("openInbox"));
    QCOMPARE(mail.calls(mailPath).first().second, QVariantList({ QStringLiteral("inbox") }));
}

// Group summaries read remoteActions() for every member: it must not decode arguments, which
// may be hostile, yet actions differing only in their arguments stay unequal.
void tst_NotificationManager::remoteActionsListTargetsWithoutDecoding()
{
    // Hint text is the service, path, interface and method separated by spaces, followed by the
    // encoded arguments.
    const QString header = QStringLiteral("com.example.Mail /com/example/Mail com.example.Mail openInbox ");
    // A list claiming 2^31 - 1 elements, which QDataStream would try to make room for.
    const QString hostile = header + QString::fromLatin1(QByteArray::fromHex("00000009007fffffff").toBase64());
    const QString plain = MRemoteAction("com.example.Mail", "/com/example/Mail", "com.example.Mail", "openInbox",
                                        { QStringLiteral("inbox") })
                              .toString();
    const QVariantHash hints { { "x-korvo-remote-action-open", plain }, { "x-korvo-remote-action-more", hostile },
                               { "x-korvo-remote-action-bad", "com.example.Mail no/slash x.y m" } };
    const uint id = manager()->Notify("Mail", 0, "", "s", "", { "open", "Open", "more", "More", "bad", "Bad" }, hints, -1);
    const QVariantList actions = manager()->notification(id)->remoteActions();

    // Entries follow the declared action order open, more, bad, although hints is an unordered
    // hash; bad is dropped, leaving two.
    QCOMPARE(actions.count(), 2);
    const QVariantMap open = actions.at(0).toMap();
    const QVariantMap more = actions.at(1).toMap();
    QCOMPARE(open.value("name").toString(), QStringLiteral("open"));
    QCOMPARE(open.value("displayName").toString(), QStringLiteral("Open"));
    QCOMPARE(more.value("name").toString(), QStringLiteral("more"));
    for (const QVariantMap &action : { open, more }) {
        QCOMPARE(action.value("service").toString(), QStringLiteral("com.example.Mail"));
        QCOMPARE(action.value("path").toString(), QStringLiteral("/com/example/Mail"));
        QCOMPARE(action.value("iface").toString(), QStringLiteral("com.example.Mail"));
        QCOMPARE(action.value("method").toString(), QStringLiteral("openInbox"));
    }
    // The raw hint text is kept unchanged under string, arguments included.
    QCOMPARE(more.value("string").toString(), hostile);
    // Overwriting name and displayName leaves only the remaining keys to differ; with service,
    // path, interface and method equal, the inequality has to come from the stored strings.
    QVariantMap sameTarget = more;
    sameTarget.insert("name", "open");
    sameTarget.insert("displayName", "Open");
    QVERIFY(sameTarget != open);
}

void tst_NotificationManager::inProcessNotifyAndClose()
{
    // notificationModified fires once for a new notification.
    QSignalSpy modified(manager(), &NotificationManager::notificationModified);
    QSignalSpy closed(manager(), &NotificationManager::NotificationClosed);
    const QVariantHash hints { { QuilletNotification::HINT_CATEGORY, "x-korvo.quillet.diskspace" },
                               { QuilletNotification::HINT_PREVIEW_SUMMARY, "Low space" } };
    // Published under the manager's own system application name.
    const uint id = manager()->Notify(manager()->systemApplicationName(), 0, QString(), "Low space", QString(),
                                      { "default", "" }, hints, -1);
    QVERIFY(id != 0);
    QCOMPARE(modified.count(), 1);
    QCOMPARE(manager()->notification(id)->previewSummary(), QStringLiteral("Low space"));
    // Replacing keeps the id even when the application name differs.
    QCOMPARE(manager()->Notify("x", id, QString(), "Still low", QString(), {}, hints, -1), id);
    QCOMPARE(manager()->notification(id)->summary(), QStringLiteral("Still low"));

    // An unknown replacement id becomes the new notification's id.
    QCOMPARE(manager()->Notify("x", 4242, QString(), "Other", QString(), {}, {}, -1), 4242u);
    QCOMPARE(manager()->notification(4242)->summary(), QStringLiteral("Other"));

    // NotificationDismissedByUser goes out as reason 2.
    manager()->CloseNotification(id, NotificationManager::NotificationDismissedByUser);
    QCOMPARE(closed.first(), QVariantList({ id, 2u }));
    manager()->CloseNotification(id, 3); // gone already: nothing happens
    QCOMPARE(closed.count(), 1);
}

void tst_NotificationManager::timestampHint_data()
{
    QTest::addColumn<QVariant>("hint");
    QTest::addColumn<QDateTime>("expected");

    // Milliseconds are set, so the string form has to keep them (ISODateWithMs) to round-trip.
    const QDateTime time(QDate(2024, 5, 17), QTime(8, 30, 15, 250), Qt::UTC);
    QTest::newRow("ISO string") << QVariant(time.toString(Qt::ISODateWithMs)) << time;
    QTest::newRow("date-time") << QVariant(time) << time;
    QTest::newRow("unparsable") << QVariant("yesterday") << QDateTime();
    QTest::newRow("absent") << QVariant() << QDateTime();
}

void tst_NotificationManager::timestampHint()
{
    QFETCH(QVariant, hint);
    QFETCH(QDateTime, expected);

    QVariantHash hints;
    if (hint.isValid())
        hints.insert(QuilletNotification::HINT_TIMESTAMP, hint);
    // Without a usable hint the timestamp is the arrival time, so it must lie between this reading
    // and the one taken after Notify.
    const QDateTime before = QDateTime::currentDateTime();
    QuilletNotification *n = manager()->notification(manager()->Notify("a", 0, "", "s", "", {}, hints, -1));
    if (expected.isValid()) {
        QCOMPARE(n->timestamp(), expected);
    } else {
        QVERIFY(n->timestamp() >= before && n->timestamp() <= QDateTime::currentDateTime());
    }
    // The internal timestamp is the same moment as milliseconds since the epoch.
    QCOMPARE(n->internalTimestamp(), quint64(n->timestamp().toMSecsSinceEpoch()));
}

void tst_NotificationManager::expiryClosesAsExpired()
{
    QSignalSpy closed(manager(), &NotificationManager::NotificationClosed);
    // Expiry 50 ms closes with reason 1; expiry 0 never expires, so exactly one close arrives.
    const uint expiring = manager()->Notify("a", 0, "", "s", "", {}, {}, 50);
    const uint lasting = manager()->Notify("a", 0, "", "s", "", {}, {}, 0);
    QTRY_COMPARE(closed.count(), 1);
    QCOMPARE(closed.first(), QVariantList({ expiring, 1u }));
    QVERIFY(manager()->notification(lasting));
}

void tst_NotificationManager::transientClosesOnceDisplayed()
{
    const uint transient = manager()->Notify("a", 0, "", "s", "", {}, { { QuilletNotification::HINT_TRANSIENT, true } }, -1);
    const uint kept = manager()->Notify("a", 0, "", "s", "", {}, {}, -1);
    // Displaying a transient notification closes it; any other is only marked as displayed.
    manager()->MarkNotificationDisplayed(transient);
    manager()->MarkNotificationDisplayed(kept);
    QVERIFY(!manager()->notification(transient));
    QVERIFY(manager()->notification(kept)->hasBeenDisplayed());
}

void tst_NotificationManager::removeRequestedHonoursUserRemovable()
{
    const uint removable = manager()->Notify("a", 0, "", "s", "", {}, {}, -1);
    const uint fixed = manager()->Notify("a", 0, "", "s", "", {}, { { QuilletNotification::HINT_USER_REMOVABLE, false } }, -1);
    // removeRequested closes a notification unless its user-removable hint is false.
    emit manager()->notification(removable)->removeRequested();
    emit manager()->notification(fixed)->removeRequested();
    QVERIFY(!manager()->notification(removable));
    QVERIFY(manager()->notification(fixed));
}

void tst_NotificationManager::categoryAndOwnerLookups()
{
    // The category is read from the plain "category" hint key; only a carries an owner.
    const uint a = manager()->Notify("a", 0, "", "s", "", {}, { { "category", "c1" }, { QuilletNotification::HINT_OWNER, "app1" } }, -1);
    manager()->Notify("a", 0, "", "s", "", {}, { { "category", "c2" } }, -1);
    const uint c = manager()->Notify("a", 0, "", "s", "", {}, { { "category", "c1" } }, -1);

    QList<uint> ids;
    for (QuilletNotification *n : manager()->GetNotificationsByCategory("c1").notifications())
        ids.append(n->id());
    // Results come back as a before c, matching the order they were published.
    QCOMPARE(ids, QList<uint>({ a, c }));
    QCOMPARE(manager()->GetNotificationsByOwner("app1").notifications().count(), 1);
    QCOMPARE(manager()->GetNotificationsByOwner("app1").notifications().first()->id(), a);
}

// Desktop Notifications 1.2: a non-zero replaces_id is always the returned id; closing an id
// that is not in use is answered with an error.
void tst_NotificationManager::replacesIdAndCloseOverDBus_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<uint>("replacesId");
    QTest::addColumn<bool>("closeKnown");

    QTest::newRow("replace an existing one, close it") << true << 0u << true;
    QTest::newRow("free id taken, close it") << false << 777u << true;
    QTest::newRow("new id, close an unknown one") << false << 0u << false;
}

void tst_NotificationManager::replacesIdAndCloseOverDBus()
{
    QFETCH(bool, existing);
    QFETCH(uint, replacesId);
    QFETCH(bool, closeKnown);

    // For this row the id of a notification the manager published itself is replaced from the
    // client connection in this process.
    if (existing)
        replacesId = manager()->Notify("a", 0, "", "first", "", {}, {}, -1);
    const QDBusReply<uint> reply = callServer(notifyCall({ "app", replacesId, "", "s", "b", QStringList(), QVariantMap(), -1 }));
    QVERIFY(reply.isValid());
    if (replacesId != 0)
        QCOMPARE(reply.value(), replacesId);
    // In every row exactly one notification exists afterwards, so a replacement never adds a
    // second.
    QCOMPARE(manager()->notificationIds(), QList<uint>({ reply.value() }));
    QCOMPARE(manager()->notification(reply.value())->summary(), QStringLiteral("s"));

    QSignalSpy closed(manager(), &NotificationManager::NotificationClosed);
    // An id 1000 past the only one in use is unknown.
    const uint closing = closeKnown ? reply.value() : reply.value() + 1000;
    const QDBusMessage close =
        callServer(QDBusMessage::createMethodCall(Service, Path, Service, "CloseNotification") << closing);
    if (closeKnown) {
        QCOMPARE(close.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(closed.count(), 1);
        QVERIFY(!manager()->notification(closing));
    } else {
        QCOMPARE(close.type(), QDBusMessage::ErrorMessage);
        // Closing an unknown id is answered with InvalidArgs and leaves the existing notification
        // alone.
        QCOMPARE(close.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        QCOMPARE(closed.count(), 0);
        QVERIFY(manager()->notification(reply.value()));
    }
}

void tst_NotificationManager::anotherUsersNotificationIsLeftAlone_data()
{
    QTest::addColumn<bool>("publishedOverDBus");
    QTest::addColumn<bool>("close");

    QTest::newRow("the server's own, replaced") << false << false;
    QTest::newRow("the server's own, closed") << false << true;
    QTest::newRow("a client's, replaced") << true << false;
    QTest::newRow("a client's, closed") << true << true;
}

// Root's notifications (the server's and a root client's) against a client running as nobody:
// a replacement publishes a new notification, a close is answered as for an unknown id.
void tst_NotificationManager::anotherUsersNotificationIsLeftAlone()
{
    QFETCH(bool, publishedOverDBus);
    QFETCH(bool, close);

    // The original comes either from the manager's direct Notify or from notify-send run by this
    // process's user.
    const uint id = publishedOverDBus ? runNotifySend({ "-a", "Mail", "mine" })
                                      : manager()->Notify("Mail", 0, "", "mine", "", {}, {}, -1);
    QVERIFY(id != 0);
    QStringList call { "gdbus", "call", "--session", "--dest", Service, "--object-path", Path, "--method" };
    // gdbus takes GVariant text: quoted strings, [] and {} for empty actions and hints, and an
    // explicitly typed int32 timeout.
    call += close ? QStringList { Service + ".CloseNotification", QString::number(id) }
                  : QStringList { Service + ".Notify", "'intruder'", QString::number(id), "''", "'taken'", "''", "[]",
                                  "{}", "int32 -1" };
    QSignalSpy closed(manager(), &NotificationManager::NotificationClosed);
    QByteArray output;
    // The same gdbus call is made as nobody, whose replacement or close must not touch the
    // original.
    const int status = TestEnvironment::run(TestEnvironment::asNobody(call), &output);
    if (close) {
        QVERIFY2(status != 0 && output.contains("org.freedesktop.DBus.Error.InvalidArgs"), output.constData());
        QCOMPARE(closed.count(), 0);
    } else {
        QVERIFY2(status == 0, output.constData());
        QCOMPARE(manager()->notificationIds().count(), 2);
        // gdbus prints the returned id followed by a comma; the original id must not be the one
        // returned.
        QVERIFY2(!output.contains(QByteArray::number(id) + ','), output.constData());
    }
    // Whichever call was made, the original keeps its id, summary and application name.
    QVERIFY(manager()->notification(id));
    QCOMPARE(manager()->notification(id)->summary(), QStringLiteral("mine"));
    QCOMPARE(manager()->notification(id)->appName(), QStringLiteral("Mail"));
}

void tst_NotificationManager::freeReplacementIdIsNotHandedOutAgain()
{
    const uint first = manager()->Notify("a", 0, "", "s", "", {}, {}, -1);
    // An unused id two past the last is claimed explicitly: if first is 5, taken is 7, and later
    // automatic ids must skip 7 so all four differ.
    const uint taken = first + 2;
    QCOMPARE(manager()->Notify("a", taken, "", "chosen", "", {}, {}, -1), taken);
    const uint second = manager()->Notify("a", 0, "", "s", "", {}, {}, -1);
    const uint third = manager()->Notify("a", 0, "", "s", "", {}, {}, -1);
    QCOMPARE(QSet<uint>({ first, second, third, taken }).count(), 4);
    QCOMPARE(manager()->notification(taken)->summary(), QStringLiteral("chosen"));
}

void tst_NotificationManager::getNotificationsAnswersOnlyTheCallersOwn()
{
    // One python process publishes twice (from two connections), lists, then waits; a second
    // process lists the same owner meanwhile; notify-send publishes under that owner too.
    const QString script = QStringLiteral(
        "import dbus, sys\n"
        "def server(bus, iface):\n"
        "    return dbus.Interface(bus.get_object('org.freedesktop.Notifications', '/org/freedesktop/Notifications'), iface)\n"
        "bus = dbus.SessionBus()\n"
        "query = server(bus, 'org.velmoraos.quillet.Notifications')\n"
        "if sys.argv[1] == 'publish':\n"
        "    other = dbus.bus.BusConnection(dbus.bus.BUS_SESSION)\n"
        "    for b in (bus, other):\n"
        "        server(b, 'org.freedesktop.Notifications').Notify('Mail', 0, '', 'mine', '', [], {'x-korvo-owner': 'mailer'}, -1)\n"
        "    print(sorted(int(n[0]) for n in query.GetNotifications('mailer')))\n"
        "    sys.stdout.flush()\n"
        "    sys.stdin.readline()\n"
        "else:\n"
        "    print(sorted(int(n[0]) for n in query.GetNotifications(sys.argv[2])))\n");
    // The publisher publishes on both its connections, lists the owner mailer from the first, then
    // blocks on stdin so it keeps running while the other clients act.
    QProcess publisher;
    publisher.start("/usr/bin/python3", { "-c", script, "publish" });
    QVERIFY(publisher.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(publisher.canReadLine(), 10000);
    const QList<uint> ids = manager()->notificationIds();
    QCOMPARE(ids.count(), 2);
    // The list holds both ids, the second connection's included; the script sorts them, and the
    // expected text takes notificationIds() in the same ascending order.
    QCOMPARE(publisher.readLine().trimmed(), QStringLiteral("[%1, %2]").arg(ids.at(0)).arg(ids.at(1)).toUtf8());
    // notify-send publishes a third notification under the same owner name from another process.
    QVERIFY(runNotifySend({ "-h", "string:x-korvo-owner:mailer", "notify-send's" }) != 0);

    QByteArray output;
    QCOMPARE(TestEnvironment::run({ "/usr/bin/python3", "-c", script, "list", "mailer" }, &output), 0);
    // A different process asking for mailer gets an empty list, although three notifications carry
    // that owner.
    QCOMPARE(output.trimmed(), QByteArray("[]"));
    // An empty owner is refused with InvalidArgs; the unhandled error makes python exit with
    // status 1.
    QCOMPARE(TestEnvironment::run({ "/usr/bin/python3", "-c", script, "list", "" }, &output), 1);
    QVERIFY2(output.contains("org.freedesktop.DBus.Error.InvalidArgs"), output.constData());
    // The method is not on the desktop notification interface.
    const QDBusMessage standard = callServer(QDBusMessage::createMethodCall(Service, Path, Service, "GetNotifications")
                                             << QStringLiteral("mailer"));
    QCOMPARE(standard.type(), QDBusMessage::ErrorMessage);

    // Releases the publisher's readline so it exits with status 0.
    publisher.write("\n");
    QTRY_COMPARE(publisher.state(), QProcess::NotRunning);
    QCOMPARE(publisher.exitCode(), 0);
}

void tst_NotificationManager::badArgumentsGetAnErrorAndTheServerGoesOn_data()
{
    QTest::addColumn<QVariantList>("arguments");

    const QStringList noActions;
    const QVariantMap noHints;
    // Each row breaks the Notify signature: too few or too many arguments, or one of the wrong
    // D-Bus type.
    QTest::newRow("no arguments") << QVariantList();
    QTest::newRow("too few") << QVariantList { "app", 0u, "", "summary" };
    QTest::newRow("id as string") << QVariantList { "app", "0", "", "s", "b", noActions, noHints, -1 };
    QTest::newRow("timeout as string") << QVariantList { "app", 0u, "", "s", "b", noActions, noHints, "-1" };
    QTest::newRow("actions as string") << QVariantList { "app", 0u, "", "s", "b", "reply", noHints, -1 };
    QTest::newRow("hints as list") << QVariantList { "app", 0u, "", "s", "b", noActions, noActions, -1 };
    QTest::newRow("one too many") << QVariantList { "app", 0u, "", "s", "b", noActions, noHints, -1, 7 };
}

void tst_NotificationManager::badArgumentsGetAnErrorAndTheServerGoesOn()
{
    QFETCH(QVariantList, arguments);

    const QDBusMessage bad = callServer(notifyCall(arguments));
    QCOMPARE(bad.type(), QDBusMessage::ErrorMessage);
    // A refused call creates no notification.
    QVERIFY(manager()->notificationIds().isEmpty());

    // A correct call right after still succeeds, so the server keeps serving.
    const QDBusReply<uint> good = callServer(notifyCall({ "app", 0u, "", "s", "b", QStringList(), QVariantMap(), -1 }));
    QVERIFY(good.isValid());
    QVERIFY(manager()->notification(good.value()));
}

// A client's 50,000 actions would each become a button that reads the whole list.
void tst_NotificationManager::actionsBeyondTheLimitAreDropped()
{
    QStringList actions;
    for (int i = 0; i < 50000; ++i)
        actions << QStringLiteral("action%1").arg(i) << QStringLiteral("Action %1").arg(i);
    const QDBusReply<uint> reply = callServer(notifyCall({ "app", 0u, "", "s", "b", actions, QVariantMap(), -1 }));
    QVERIFY(reply.isValid());
    // Only the first MaxActions key and label pairs survive, in order.
    QCOMPARE(manager()->notification(reply.value())->actions(), actions.mid(0, 2 * NotificationManagerAdaptor::MaxActions));
}

void tst_NotificationManager::fiveThousandNotificationsFromOneClient()
{
    NotificationListModel model;
    // No model tester is attached here; the model only has to end up with every row.
    QTRY_VERIFY(model.populated());

    // One real client process sends every call as soon as the previous one is answered.
    const QString script = QStringLiteral(
        "import dbus\n"
        "bus = dbus.SessionBus()\n"
        "server = dbus.Interface(bus.get_object('org.freedesktop.Notifications', '/org/freedesktop/Notifications'),\n"
        "                        'org.freedesktop.Notifications')\n"
        "for i in range(5000):\n"
        "    print(int(server.Notify('Load', 0, '', 'Item %d' % i, 'Body', [], {'x-korvo-test': str(i)}, -1)))\n");
    QByteArray output;
    // The script prints one id per line and must exit with status 0.
    QCOMPARE(TestEnvironment::run({ "/usr/bin/python3", "-c", script }, &output, 110000), 0);

    QSet<uint> ids;
    const QList<QByteArray> lines = output.trimmed().split('\n');
    for (const QByteArray &line : lines)
        ids.insert(line.toUInt());
    // 5000 lines, 5000 distinct ids and no 0, so every call got its own id and every notification
    // reached both manager and model.
    QCOMPARE(lines.count(), 5000);
    QCOMPARE(ids.count(), 5000);
    QVERIFY(!ids.contains(0));
    QCOMPARE(manager()->notificationIds().count(), 5000);
    QCOMPARE(model.itemCount(), 5000);
    // Each stored notification belongs to the loading client.
    for (uint id : qAsConst(ids))
        QCOMPARE(manager()->notification(id)->appName(), QStringLiteral("Load"));
}

// QCoreApplication is enough: the D-Bus replies and the manager only need its event loop.
QTEST_GUILESS_MAIN(tst_NotificationManager)
#include "tst_notificationmanager.moc"
