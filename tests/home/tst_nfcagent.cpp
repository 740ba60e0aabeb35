/*
 * Tests NfcAgent, which answers tag calls from the NFC daemon on the system bus by showing a
 * dialog window. While the lock screen is up, it instead publishes a notification, requests the
 * unlock screen and shows the last tag once unlocked. A daemon mock started once for all tests
 * relays calls to the agent through daemonCalls. A feedback mock recreated for each test records
 * Play calls, from which feedbackPlays counts touch feedback. init hides the lock screen, clears
 * recorded notifications, makes sure a compositor exists except for the first test, and builds a
 * fresh agent; cleanup destroys the agent and the feedback mock.
 */
#include "dbusmock.h"
#include "homeapplication.h"
#include "homestartup.h"
#include "homewindow.h"
#include "messagecapture.h"
#include "nfcagent.h"
#include "notificationrecorder.h"
#include "qmlpath.h"
#include "quilletcompositor.h"
#include "quilletsettings.h"
#include "quillettesting.h"
#include "agenttesting.h"
#include "testenvironment.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Bus name and object path at which each test's feedback mock serves Play.
const QString Feedback = QStringLiteral("com.nokia.NonGraphicFeedback1.Backend");
const QString FeedbackPath = QStringLiteral("/com/nokia/NonGraphicFeedback1");

// The directory looked in before the reference shell, for a broken dialog document.
} // namespace

class tst_NfcAgent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void withoutCompositor();
    void tagsWhileUnlocked_data();
    void tagsWhileUnlocked();
    void tagsWhileLocked_data();
    void tagsWhileLocked();
    void callsFromAnyProcessAreHandled_data();
    void callsFromAnyProcessAreHandled();
    void tagInRangePlaysFeedback();
    void dismissedDialogGoesAfterItsSignal();
    void brokenDialogShowsNothing();

private:
    // The daemon stand-in calls the agent; answers "status N" or an error name.
    QString daemonCalls(const QString &method, const QString &content = QString(), const QString &title = QString());
    // Number of recorded Play calls for the touch event; other events are not counted.
    int feedbackPlays();

    std::unique_ptr<NfcAgent> m_agent;
    // Started once in initTestCase and kept for every test.
    std::unique_ptr<DBusMock> m_daemon;
    std::unique_ptr<DBusMock> m_feedback;
    // Records published notifications; cleared in init.
    NotificationRecorder m_notifications;
};

void tst_NfcAgent::initTestCase()
{
    m_daemon.reset(new DBusMock(DBusMock::SystemBus));
    QVERIFY(m_daemon->startTemplate(qEnvironmentVariable("QUILLET_HARNESS_DIR") + QStringLiteral("/nfc_daemon.py")));
}

void tst_NfcAgent::init()
{
    // A new feedback mock for each test, so Play counts start from zero; Play takes a string and a
    // map and returns 1.
    m_feedback.reset(new DBusMock(DBusMock::SystemBus));
    QVERIFY(m_feedback->start(Feedback, FeedbackPath, QStringLiteral("com.nokia.NonGraphicFeedback1")));
    QVERIFY(m_feedback->addMethod(FeedbackPath, QStringLiteral("com.nokia.NonGraphicFeedback1"), QStringLiteral("Play"),
                                  QStringLiteral("sa{sv}"), QStringLiteral("u"), QStringLiteral("ret = 1")));
    QuilletTesting::setLockscreenVisible(false);
    m_notifications.clear();
    // The first test runs before any compositor exists.
    if (QLatin1String(QTest::currentTestFunction()) != QLatin1String("withoutCompositor"))
        QuilletTesting::compositor();
    // The agent is built last, after the lock screen state and the compositor are in place.
    m_agent.reset(new NfcAgent);
}

void tst_NfcAgent::cleanup()
{
    // The agent goes before the feedback mock it may call.
    m_agent.reset();
    m_feedback.reset();
}

QString tst_NfcAgent::daemonCalls(const QString &method, const QString &content, const QString &title)
{
    // Asks the daemon mock to call the method on this process's agent with the content and title,
    // so the call comes from the daemon's bus name.
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.velmoraos.nfc.daemon"), QStringLiteral("/"),
                                                       QStringLiteral("org.velmoraos.nfc.Test"), QStringLiteral("CallAgent"));
    call.setArguments({ QDBusConnection::systemBus().baseService(), method, content, title });
    return AgentTesting::standInAnswer(call);
}

int tst_NfcAgent::feedbackPlays()
{
    int plays = 0;
    // Only Play calls whose first argument is the touch event name count.
    for (const auto &call : m_feedback->calls(FeedbackPath)) {
        if (call.first == QLatin1String("Play") && call.second.value(0).toString() == QLatin1String("nfc_touch"))
            ++plays;
    }
    return plays;
}

// A tag while locked, with no compositor to show the unlock screen: it waits all the same.
void tst_NfcAgent::withoutCompositor()
{
    // No compositor exists yet, so there is nothing to request the unlock screen from.
    QVERIFY(!QuilletCompositor::instance());
    QuilletTesting::setLockscreenVisible(true);
    // The call is accepted with status 1 even though nothing can be shown yet.
    QCOMPARE(daemonCalls(QStringLiteral("handleNfcTagText"), QStringLiteral("hello")), QStringLiteral("status 1"));
    QVERIFY(!m_agent->window());
    QuilletTesting::setLockscreenVisible(false);
    QVERIFY(m_agent->window());
    QCOMPARE(m_agent->window()->rootObject()->property("content").toString(), QStringLiteral("hello"));
}

void tst_NfcAgent::tagsWhileUnlocked_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("isUri");

    QTest::newRow("URI") << "handleNfcTagUri" << "https://example.org/a?b=c" << "" << true;
    // Markup in a text tag is expected back unchanged as content and is not taken as a URI.
    QTest::newRow("text") << "handleNfcTagText" << "<b>not markup</b>" << "" << false;
    // A smart poster brings a title and counts as a URI.
    QTest::newRow("smart poster") << "handleNfcTagSmartPoster" << "tel:+358401234567" << "Call us" << true;
}

void tst_NfcAgent::tagsWhileUnlocked()
{
    QFETCH(QString, method);
    QFETCH(QString, content);
    QFETCH(QString, title);
    QFETCH(bool, isUri);

    QCOMPARE(daemonCalls(method, content, title), QStringLiteral("status 1"));
    HomeWindow *window = m_agent->window();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->title(), QStringLiteral("NFC dialog"));
    QObject *root = window->rootObject();
    QCOMPARE(root->property("title").toString(), title);
    QCOMPARE(root->property("content").toString(), content);
    QCOMPARE(root->property("isUri").toBool(), isUri);
    QCOMPARE(root->property("shouldBeVisible").toBool(), true);
    // An unlocked device shows the dialog directly and publishes no notification.
    QVERIFY(m_notifications.published.isEmpty());
}

void tst_NfcAgent::tagsWhileLocked_data()
{
    QTest::addColumn<QStringList>("texts");     // tags read while locked, in order
    QTest::addColumn<bool>("displayTurnsOff");  // before the unlock
    QTest::addColumn<QString>("shown");         // after the unlock; empty: nothing

    QTest::newRow("one tag") << QStringList { "first" } << false << "first";
    QTest::newRow("two tags: the last one") << QStringList { "first", "second" } << false << "second";
    QTest::newRow("display off drops it") << QStringList { "first" } << true << "";
}

void tst_NfcAgent::tagsWhileLocked()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, displayTurnsOff);
    QFETCH(QString, shown);

    QuilletTesting::setLockscreenVisible(true);
    // Every tag read while locked requests the unlock screen and publishes a notification; only
    // the last one is kept for after the unlock.
    QSignalSpy unlockRequests(QuilletCompositor::instance(), &QuilletCompositor::unlockScreenRequested);
    for (const QString &text : texts)
        QCOMPARE(daemonCalls(QStringLiteral("handleNfcTagText"), text), QStringLiteral("status 1"));
    QVERIFY(!m_agent->window());
    QCOMPARE(unlockRequests.count(), texts.size());
    QCOMPARE(m_notifications.published.size(), texts.size());
    // Hints of the first notification: a preview asking to unlock, transient, a warning icon and
    // urgency 2.
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_PREVIEW_BODY).toString(),
             QStringLiteral("Unlock the device to see the NFC tag"));
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_TRANSIENT).toBool(), true);
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_ICON).toString(), QStringLiteral("icon-system-warning"));
    QCOMPARE(m_notifications.hint(0, QuilletNotification::HINT_URGENCY).toInt(), 2);

    // Turning the display off before the unlock drops the waiting tag.
    if (displayTurnsOff)
        emit QuilletCompositor::instance()->displayOff();
    QuilletTesting::setLockscreenVisible(false);

    if (shown.isEmpty()) {
        QVERIFY(!m_agent->window());
        return;
    }
    QVERIFY(m_agent->window());
    QVERIFY(m_agent->window()->isVisible());
    QCOMPARE(m_agent->window()->rootObject()->property("content").toString(), shown);
    // Every row reads text tags, so isUri is false.
    QCOMPARE(m_agent->window()->rootObject()->property("isUri").toBool(), false);
    // Shown once: the next change of the lock screen brings nothing back.
    QMetaObject::invokeMethod(m_agent->window()->rootObject(), "dismiss");
    // The window goes away only after the event loop has run.
    QTRY_VERIFY(!m_agent->window());
    QuilletTesting::setLockscreenVisible(true);
    QuilletTesting::setLockscreenVisible(false);
    QVERIFY(!m_agent->window());
}

void tst_NfcAgent::callsFromAnyProcessAreHandled_data()
{
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<QStringList>("call");
    QTest::addColumn<bool>("shows"); // else: plays the touch feedback

    // Each list is the method name followed by its gdbus arguments.
    const QStringList uri { QStringLiteral("org.velmoraos.system_nfc.handleNfcTagUri"), QStringLiteral("https://example.org") };
    const QStringList present { QStringLiteral("org.velmoraos.system_nfc.handleTargetPresentChanged"), QStringLiteral("true") };
    QTest::newRow("root client, URI") << false << uri << true;
    QTest::newRow("nobody, URI") << true << uri << true;
    QTest::newRow("nobody, target present") << true << present << false;
}

// No caller name is given for the handler methods: who may call them is the bus policy's to say,
// and the test bus lets everyone through.
void tst_NfcAgent::callsFromAnyProcessAreHandled()
{
    QFETCH(bool, unprivileged);
    QFETCH(QStringList, call);
    QFETCH(bool, shows);

    QStringList command { QStringLiteral("gdbus"), QStringLiteral("call"), QStringLiteral("--system"),
                          QStringLiteral("-d"), QStringLiteral("org.velmoraos.system_nfc"),
                          QStringLiteral("-o"), QStringLiteral("/org/velmoraos/system_nfc"), QStringLiteral("-m") };
    command += call;
    if (unprivileged)
        command = TestEnvironment::asNobody(command);
    // Counted before the call, so only the play the call causes is checked.
    const int plays = feedbackPlays();
    QByteArray output;
    // gdbus exits 0 for root and unprivileged callers alike.
    QCOMPARE(TestEnvironment::run(command, &output), 0);
    if (shows) {
        // The dialog appears asynchronously, after gdbus has returned; dismissing it must also
        // remove it.
        QTRY_VERIFY(m_agent->window());
        QMetaObject::invokeMethod(m_agent->window()->rootObject(), "dismiss");
        QTRY_VERIFY(!m_agent->window());
    } else {
        // A target-present call shows nothing and plays the touch feedback once.
        QTRY_COMPARE(feedbackPlays(), plays + 1);
    }
}

void tst_NfcAgent::tagInRangePlaysFeedback()
{
    const QString adapter = QStringLiteral("org.velmoraos.nfc.Adapter");
    // Only a change to true plays: true, false, true gives two plays.
    QVERIFY(m_daemon->emitSignal(QStringLiteral("/"), adapter, QStringLiteral("TargetPresentChanged"), QStringLiteral("b"), { true }));
    QVERIFY(m_daemon->emitSignal(QStringLiteral("/"), adapter, QStringLiteral("TargetPresentChanged"), QStringLiteral("b"), { false }));
    QVERIFY(m_daemon->emitSignal(QStringLiteral("/"), adapter, QStringLiteral("TargetPresentChanged"), QStringLiteral("b"), { true }));
    QTRY_COMPARE(feedbackPlays(), 2);
    // As a method call from the daemon, too.
    QCOMPARE(daemonCalls(QStringLiteral("handleTargetPresentChanged")), QStringLiteral("status 0"));
    QTRY_COMPARE(feedbackPlays(), 3);

    // The same signal from another client is not the daemon's.
    QCOMPARE(TestEnvironment::run({ QStringLiteral("gdbus"), QStringLiteral("emit"), QStringLiteral("--system"),
                                    QStringLiteral("-o"), QStringLiteral("/"),
                                    QStringLiteral("-s"), adapter + QStringLiteral(".TargetPresentChanged"), QStringLiteral("true") }), 0);
    // The wait gives a wrongly accepted signal time to play; the count must stay at 3.
    QTest::qWait(200);
    QCOMPARE(feedbackPlays(), 3);

    // Without the feedback daemon a tag in range is quiet.
    m_feedback->stop();
    // Capturing from here on, the signal with no feedback service running must log no warnings.
    MessageCapture messages;
    QVERIFY(m_daemon->emitSignal(QStringLiteral("/"), adapter, QStringLiteral("TargetPresentChanged"), QStringLiteral("b"), { true }));
    QTest::qWait(200);
    QVERIFY2(messages.warnings().isEmpty(), qPrintable(messages.warnings().join('\n')));
}

// hidden() comes from the dialog itself: the window must outlive that signal.
void tst_NfcAgent::dismissedDialogGoesAfterItsSignal()
{
    QCOMPARE(daemonCalls(QStringLiteral("handleNfcTagUri"), QStringLiteral("https://example.org")), QStringLiteral("status 1"));
    // A QPointer shows when the window object is actually deleted.
    QPointer<HomeWindow> window = m_agent->window();
    QVERIFY(window);
    QVERIFY(QMetaObject::invokeMethod(window->rootObject(), "dismiss"));
    // Right after dismiss the window still exists, hidden, and the agent no longer hands it out;
    // it is deleted only later, once the event loop runs.
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QVERIFY(!m_agent->window());
    QTRY_VERIFY(!window);

    // The next tag gets a fresh window.
    QCOMPARE(daemonCalls(QStringLiteral("handleNfcTagText"), QStringLiteral("again")), QStringLiteral("status 1"));
    QVERIFY(m_agent->window());
    QCOMPARE(m_agent->window()->rootObject()->property("content").toString(), QStringLiteral("again"));
}

void tst_NfcAgent::brokenDialogShowsNothing()
{
    // Writes a broken NfcDialog.qml where it is found before the shell's own and returns its path;
    // an empty path means nothing was written.
    const QString broken = AgentTesting::writeBrokenDocument(QStringLiteral("nfc/NfcDialog.qml"));
    QVERIFY(!broken.isEmpty());

    // Through the QML info channel, attached to the agent.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("QML NfcAgent: Errors while loading NfcDialog.qml:.*Expected")));
    // A dialog that fails to load answers status 0 and leaves no window.
    QCOMPARE(daemonCalls(QStringLiteral("handleNfcTagUri"), QStringLiteral("https://example.org")), QStringLiteral("status 0"));
    QVERIFY(!m_agent->window());
    // Removing the file lets later tests load the working dialog.
    QVERIFY(QFile::remove(broken));
}

int main(int argc, char **argv)
{
    return AgentTesting::exec<tst_NfcAgent>(argc, argv);
}

#include "tst_nfcagent.moc"
