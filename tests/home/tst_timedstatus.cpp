/*
 * Checks TimedStatus against a mock timed service on the system bus. Each test starts its own mock
 * and then builds a TimedStatus, which is expected to call get_alarm_present once at start. It
 * must then follow alarm_present_changed signals through alarmPresent() and alarmPresentChanged,
 * log a failed query and keep listening. Signals that carry timed's path and interface but come
 * from another client must be ignored.
 */
#include "dbusmock.h"
#include "messagecapture.h"
#include "testenvironment.h"
#include "timedstatus.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
const QString Timed = QStringLiteral("com.nokia.time");
const QString TimedPath = QStringLiteral("/com/nokia/time");
}

class tst_TimedStatus : public QObject
{
    Q_OBJECT

private slots:
    void alarmAtStart_data();
    void alarmAtStart();
    void followsTimed();
    void failedQueryIsLogged();
    void othersCannotSpeakForTimed();

private:
    bool startTimed(DBusMock &timed, const QString &answer);
};

// A timed stand-in whose get_alarm_present answers `answer` ("True"/"False"), or that has no
// such method when `answer` is empty.
bool tst_TimedStatus::startTimed(DBusMock &timed, const QString &answer)
{
    // The service name and the interface both use the Timed string.
    if (!timed.start(Timed, TimedPath, Timed))
        return false;
    // An empty answer means success with no method added, so the start-up query is answered with
    // an error. Otherwise the method takes no arguments and returns a boolean built from the
    // answer text.
    return answer.isEmpty()
        || timed.addMethod(TimedPath, Timed, QStringLiteral("get_alarm_present"), QString(), QStringLiteral("b"),
                           QStringLiteral("ret = ") + answer);
}

void tst_TimedStatus::alarmAtStart_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("present");

    QTest::newRow("alarm set") << "True" << true;
    QTest::newRow("no alarm") << "False" << false;
}

void tst_TimedStatus::alarmAtStart()
{
    QFETCH(QString, answer);
    QFETCH(bool, present);

    DBusMock timed(DBusMock::SystemBus);
    QVERIFY(startTimed(timed, answer));
    TimedStatus status;
    QSignalSpy changed(&status, &TimedStatus::alarmPresentChanged);
    // Exactly one start-up query is expected.
    QTRY_COMPARE(timed.calls(TimedPath).size(), 1);
    QTRY_COMPARE(status.alarmPresent(), present);
    // The short wait catches a change signal sent late. The "no alarm" row expects none, so a
    // false answer matches the starting value and does not count as a change.
    QTest::qWait(100);
    QCOMPARE(changed.count(), present ? 1 : 0);
}

// A repeated true must not signal, so the spy sees two changes: false to true, then true to false.
void tst_TimedStatus::followsTimed()
{
    DBusMock timed(DBusMock::SystemBus);
    QVERIFY(startTimed(timed, QStringLiteral("False")));
    TimedStatus status;
    QSignalSpy changed(&status, &TimedStatus::alarmPresentChanged);
    QTRY_COMPARE(timed.calls(TimedPath).size(), 1);

    QVERIFY(timed.emitSignal(TimedPath, Timed, QStringLiteral("alarm_present_changed"), QStringLiteral("b"), { true }));
    QTRY_COMPARE_WITH_TIMEOUT(status.alarmPresent(), true, 15000);
    QVERIFY(timed.emitSignal(TimedPath, Timed, QStringLiteral("alarm_present_changed"), QStringLiteral("b"), { true }));
    QVERIFY(timed.emitSignal(TimedPath, Timed, QStringLiteral("alarm_present_changed"), QStringLiteral("b"), { false }));
    QTRY_COMPARE(status.alarmPresent(), false);
    QCOMPARE(changed.count(), 2);
}

void tst_TimedStatus::failedQueryIsLogged()
{
    DBusMock timed(DBusMock::SystemBus);
    QVERIFY(startTimed(timed, QString()));
    MessageCapture messages;
    TimedStatus status;
    // The mock has no get_alarm_present, so the query fails and is logged, and alarmPresent()
    // keeps its starting value of false.
    QTRY_VERIFY(messages.contains(QStringLiteral("get_alarm_present() failed:")));
    QCOMPARE(status.alarmPresent(), false);

    // Still listening: timed's next change arrives.
    QVERIFY(timed.emitSignal(TimedPath, Timed, QStringLiteral("alarm_present_changed"), QStringLiteral("b"), { true }));
    QTRY_COMPARE(status.alarmPresent(), true);
}

// If the other client's true were taken, status would become true, and timed's false would then
// signal a change. A count of 0 with false therefore shows the foreign signal was ignored.
void tst_TimedStatus::othersCannotSpeakForTimed()
{
    DBusMock timed(DBusMock::SystemBus);
    QVERIFY(startTimed(timed, QStringLiteral("False")));
    TimedStatus status;
    QTRY_COMPARE(timed.calls(TimedPath).size(), 1);

    // Another client sends timed's signal, then timed itself a later one.
    QCOMPARE(TestEnvironment::run({ QStringLiteral("gdbus"), QStringLiteral("emit"), QStringLiteral("--system"),
                                    QStringLiteral("-o"), TimedPath,
                                    QStringLiteral("-s"), QStringLiteral("com.nokia.time.alarm_present_changed"),
                                    QStringLiteral("true") }), 0);
    // Created after the foreign signal, so it counts only what timed's own signal causes.
    QSignalSpy changed(&status, &TimedStatus::alarmPresentChanged);
    QVERIFY(timed.emitSignal(TimedPath, Timed, QStringLiteral("alarm_present_changed"), QStringLiteral("b"), { false }));
    QTest::qWait(200);
    QCOMPARE(status.alarmPresent(), false);
    QCOMPARE(changed.count(), 0);
}

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(tst_TimedStatus)

#include "tst_timedstatus.moc"
