/*
 * Tests the Notification client against a NotificationManager server in this same process, both
 * directly and through the notificationclient helper run as separate processes. A listing holds
 * only notifications published by the same process of the same application: this test names itself
 * in initTestCase, and the helper runs under another name. Since the server lives in the test
 * process, cross-process checks must keep this thread's event loop running while the helper waits
 * for answers. cleanup closes every notification the server still holds, so each test starts with
 * none.
 */
#include "notification.h"
#include "notificationmanager.h"
#include "quilletnotification.h"
#include "testenvironment.h"

#include <QtTest>

namespace {

NotificationManager *manager()
{
    return NotificationManager::instance(true);
}

QString clientPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/notificationclient");
}

// Returns the helper's trimmed standard output when it exits with 0. Otherwise it returns the
// output prefixed with "failed: ", so a failed comparison shows it.
QByteArray runClient(const QStringList &arguments)
{
    QByteArray output;
    if (TestEnvironment::run(QStringList { clientPath() } + arguments, &output) != 0)
        return QByteArray("failed: ") + output;
    return output.trimmed();
}

} // namespace

class tst_Notification : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void inProcessPublishReplaceListClose();
    void fromAnotherProcess();
    void serverClosingTellsTheClient();
};

void tst_Notification::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("tst_notification"));
    QVERIFY(manager());
}

void tst_Notification::cleanup()
{
    for (uint id : manager()->notificationIds())
        manager()->CloseNotification(id);
}

void tst_Notification::inProcessPublishReplaceListClose()
{
    // The server lives in this process; none of these calls may wait on this thread's event loop.
    Notification notification;
    notification.setAppName(QStringLiteral("Warnings"));
    notification.setCategory(QStringLiteral("x-korvo.quillet.ofono.error"));
    notification.setSummary(QStringLiteral("Cellular error"));
    notification.setBody(QStringLiteral("1 error"));
    notification.setPreviewSummary(QStringLiteral("Cellular error"));
    notification.setPreviewBody(QStringLiteral("1 error"));
    notification.publish();
    // After publish, replacesId holds the server's id. 0 would mean nothing was published.
    const uint id = notification.replacesId();
    QVERIFY(id != 0);
    QuilletNotification *published = manager()->notification(id);
    QVERIFY(published);
    QCOMPARE(published->appName(), QStringLiteral("Warnings"));
    QCOMPARE(published->category(), QStringLiteral("x-korvo.quillet.ofono.error"));
    QCOMPARE(published->previewBody(), QStringLiteral("1 error"));

    notification.setBody(QStringLiteral("2 errors"));
    notification.publish();
    // Publishing again with the id set updates the same notification instead of adding another.
    QCOMPARE(notification.replacesId(), id);
    QCOMPARE(manager()->notificationIds(), QList<uint>({ id }));
    QCOMPARE(published->body(), QStringLiteral("2 errors"));

    // Another application's notification is not listed.
    manager()->Notify("other", 0, "", "Other", "", {}, { { QuilletNotification::HINT_CATEGORY, "x-korvo.quillet.ofono.error" } }, -1);
    const QList<QObject *> listed = Notification::notifications();
    QCOMPARE(listed.count(), 1);
    // notifications() returns new objects that the caller owns; qDeleteAll below frees them.
    auto *copy = qobject_cast<Notification *>(listed.first());
    QCOMPARE(copy->replacesId(), id);
    QCOMPARE(copy->category(), QStringLiteral("x-korvo.quillet.ofono.error"));
    QCOMPARE(copy->summary(), QStringLiteral("Cellular error"));
    QCOMPARE(copy->body(), QStringLiteral("2 errors"));

    copy->close();
    QVERIFY(!manager()->notification(id));
    // Closing through a listed copy removes the server's notification and resets the copy's id to
    // 0.
    QCOMPARE(copy->replacesId(), 0u);
    qDeleteAll(listed);
    QVERIFY(Notification::notifications().isEmpty());
}

// Two processes of one application: each lists only what it published itself.
void tst_Notification::fromAnotherProcess()
{
    QProcess first;
    // The helper publishes "First", waits for a line, republishes as "Second", lists, waits again
    // and then closes.
    first.start(clientPath(), { "publish", "email.arrived", "First", "wait", "publish", "email.arrived", "Second",
                                "list", "wait", "close" });
    // The helper's first output line is the id of its notification.
    QTRY_VERIFY_WITH_TIMEOUT(first.canReadLine(), 10000);
    const uint id = first.readLine().trimmed().toUInt();
    QVERIFY(id != 0);
    QCOMPARE(manager()->notification(id)->summary(), QStringLiteral("First"));
    QCOMPARE(manager()->notification(id)->category(), QStringLiteral("email.arrived"));

    // This process's own notification belongs to another application.
    Notification own;
    own.setSummary(QStringLiteral("mine"));
    own.publish();
    // A fresh helper lists nothing. It sees neither this test's notification, which belongs to
    // another application, nor first's, which belongs to another process.
    QCOMPARE(runClient({ "list" }), QByteArray());
    const QList<QByteArray> other = runClient({ "publish", "email.arrived", "Other", "list" }).split('\n');
    // The output is the id on one line, then the listing line for that same id.
    QCOMPARE(other, QList<QByteArray>({ other.first(), other.first() + " email.arrived Other" }));

    first.write("\n");
    QByteArray output;
    // Output arrives in pieces, so it is collected until both lines are there.
    QTRY_COMPARE((output += first.readAllStandardOutput()).count('\n'), 2);
    QCOMPARE(output, QByteArray::number(id) + "\n" + QByteArray::number(id) + " email.arrived Second\n");
    QCOMPARE(manager()->notification(id)->summary(), QStringLiteral("Second"));
    // The server answers from this thread: wait with the event loop running.
    first.write("\n");
    // QTRY keeps the event loop running, so the server can answer the helper's close and let it
    // exit.
    QTRY_COMPARE(first.state(), QProcess::NotRunning);
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(!manager()->notification(id));
    // The helper's close removed only its own notification; this process's own notification
    // remains.
    QVERIFY(manager()->notification(own.replacesId()));
}

void tst_Notification::serverClosingTellsTheClient()
{
    Notification notification;
    notification.setSummary(QStringLiteral("s"));
    notification.publish();
    const uint id = notification.replacesId();
    QSignalSpy closed(&notification, &Notification::closed);
    // The server closes the notification with the dismissed-by-user reason, which reaches the
    // client as 2.
    manager()->CloseNotification(id, NotificationManager::NotificationDismissedByUser);
    // closed arrives only once the event loop runs, so wait() is needed.
    QVERIFY(closed.wait());
    QCOMPARE(closed.first(), QVariantList({ 2u }));
    QCOMPARE(notification.replacesId(), 0u);
}

QTEST_GUILESS_MAIN(tst_Notification)
#include "tst_notification.moc"
