// The password dialog agent's state table, driven through its QML-facing methods with requests
// the test answers by hand and a minimal dialog document.
#include "fakepasswordrequest.h"
#include "passwordagent.h"
#include "testenvironment.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

#include <memory>

using Actions = PasswordAgent::Actions;
// Registers the flags type with the meta-type system, which QTest::addColumn needs before Actions
// can be used as a data column in firstStep_data and steps_data.
Q_DECLARE_METATYPE(PasswordAgent::Actions)

namespace {

// Writes the bytes to a file in the "dialogs" scratch directory and returns its path. On an open
// failure or a short write it returns an empty string, which initTestCase rejects and
// brokenDialogRefusesRequests passes straight to setDialogPath.
QString writeFile(const QString &name, const QByteArray &contents)
{
    const QString path = TestEnvironment::makeScratchDirectory(QStringLiteral("dialogs")) + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return QString();
    return path;
}

// The smallest document the agent accepts: a Window with an agent property.
// idleDialogIsDestroyedAndRebuilt checks that the agent fills that property with itself.
const QByteArray DialogDocument = "import QtQuick 2.6\nimport QtQuick.Window 2.2\nWindow { property QtObject agent }\n";

} // namespace

// Each test gets a fresh engine and agent from init and loses them in cleanup, so no queue, dialog
// window or dialog-failure state carries over between tests. Requests are fakes that record what
// the agent calls on them, and the test answers their validations and assessments by hand.
class tst_PasswordAgent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStep_data();
    void firstStep();
    void steps_data();
    void steps();
    void wrongCurrentPasswordMayBeRetried();
    void queueShowsRequestsInArrivalOrder();
    void withdrawnRequestMovesOn();
    void propertiesAreReadPerRequest();
    void assessmentGatesCreateStep_data();
    void assessmentGatesCreateStep();
    void mismatchResetsStrength();
    void onlyLatestTypedPasswordIsAssessedNext();
    void lateAnswersAreIgnored();
    void passwordsDoNotOutliveTheirRequest();
    void idleDialogIsDestroyedAndRebuilt();
    void brokenDialogRefusesRequests_data();
    void brokenDialogRefusesRequests();

private:
    // Written once for the whole run. brokenDialogRefusesRequests restores it to show that a good
    // document does not revive an agent that has already failed.
    QString m_dialogPath;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<PasswordAgent> m_agent;
};

void tst_PasswordAgent::initTestCase()
{
    m_dialogPath = writeFile(QStringLiteral("PasswordAgentDialog.qml"), DialogDocument);
    QVERIFY(!m_dialogPath.isEmpty());
}

void tst_PasswordAgent::init()
{
    m_engine = std::make_unique<QQmlEngine>();
    m_agent = std::make_unique<PasswordAgent>(m_engine.get());
    m_agent->setDialogPath(m_dialogPath);
}

void tst_PasswordAgent::cleanup()
{
    // The agent is destroyed before the engine it was constructed with, so it never outlives that
    // engine.
    m_agent.reset();
    m_engine.reset();
}

void tst_PasswordAgent::firstStep_data()
{
    QTest::addColumn<Actions>("actions");
    QTest::addColumn<QString>("signal");

    // A request with Confirm alone opens on the confirm step.
    QTest::newRow("confirm") << Actions(PasswordAgent::Confirm) << "confirmPassword";
    // Any request that includes Create opens on the create step. The "change" row shows this still
    // holds when Confirm is also set, so the current password is asked for last.
    QTest::newRow("create") << (PasswordAgent::Create | PasswordAgent::Repeat) << "createPassword";
    QTest::newRow("change") << (PasswordAgent::Create | PasswordAgent::Repeat | PasswordAgent::Confirm) << "createPassword";
}

void tst_PasswordAgent::firstStep()
{
    QFETCH(Actions, actions);
    QFETCH(QString, signal);

    QSignalSpy create(m_agent.get(), &PasswordAgent::createPassword);
    QSignalSpy confirm(m_agent.get(), &PasswordAgent::confirmPassword);
    QSignalSpy show(m_agent.get(), &PasswordAgent::show);
    FakePasswordRequest request(actions, QStringLiteral("Unlock"));
    QVERIFY(m_agent->addRequest(&request));

    QCOMPARE(show.count(), 1);
    QSignalSpy &expected = signal == QLatin1String("createPassword") ? create : confirm;
    QCOMPARE(expected.count(), 1);
    // The first argument is the error text shown above the field. At the first step it is empty;
    // later steps put mismatch or incorrect-password text there.
    QCOMPARE(expected.first().first().toString(), QString());
    QCOMPARE(create.count() + confirm.count(), 1);
    QCOMPARE(m_agent->message(), QStringLiteral("Unlock"));
    QCOMPARE(m_agent->requiredActions(), actions);
    QCOMPARE(m_agent->status(), PasswordAgent::ExpectingPassword);
    QVERIFY(m_agent->dialogWindow());
}

// Passwords typed one after the other, and what the request hears in the end.
void tst_PasswordAgent::steps_data()
{
    QTest::addColumn<Actions>("actions");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("validated");
    QTest::addColumn<QStringList>("events");

    // In the "create after a mismatch" row, "typo" fails to match "n3w" and the agent returns to
    // the create step. Only the later "again"/"again" pair completes, so the request hears
    // "complete:again" and never "n3w". Create-only rows validate nothing.
    const Actions create = PasswordAgent::Create | PasswordAgent::Repeat;
    QTest::newRow("create") << create << QStringList { "n3w", "n3w" } << QStringList()
                            << QStringList { "complete:n3w", "release" };
    QTest::newRow("create after a mismatch") << create << QStringList { "n3w", "typo", "again", "again" }
                                             << QStringList() << QStringList { "complete:again", "release" };
    // For a change the new password is typed and repeated first, then "old" is validated.
    // Completion still carries the new password, "n3w".
    QTest::newRow("change") << (create | PasswordAgent::Confirm) << QStringList { "n3w", "n3w", "old" }
                            << QStringList { "old" } << QStringList { "complete:n3w", "release" };
    // A confirm-only request completes with an empty password, since the validated one has already
    // reached the request through validation.
    QTest::newRow("confirm") << Actions(PasswordAgent::Confirm) << QStringList { "current" }
                             << QStringList { "current" } << QStringList { "complete:", "release" };
}

void tst_PasswordAgent::steps()
{
    QFETCH(Actions, actions);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, validated);
    QFETCH(QStringList, events);

    QSignalSpy create(m_agent.get(), &PasswordAgent::createPassword);
    QSignalSpy hide(m_agent.get(), &PasswordAgent::hide);
    FakePasswordRequest request(actions, QString());
    QVERIFY(m_agent->addRequest(&request));
    for (const QString &password : typed) {
        m_agent->submitPassword(password);
        // Only the confirm step waits on the request. For the duration of that wait the agent must
        // report ConfirmingPassword, and the loop approves every validation.
        if (request.isValidating()) {
            QCOMPARE(m_agent->status(), PasswordAgent::ConfirmingPassword);
            request.answerValidation(true);
        }
    }

    QCOMPARE(request.validated, validated);
    QCOMPARE(request.events, events);
    QCOMPARE(hide.count(), 1);
    QCOMPARE(m_agent->status(), PasswordAgent::Inactive);
    // The mismatch is reported by a second createPassword signal whose text is the mismatch
    // message, not by any call to the request.
    if (typed.contains(QStringLiteral("typo"))) {
        QCOMPARE(create.count(), 2);
        QCOMPARE(create.last().first().toString(), qtTrId("quillet-korvo-home-security-ui-la-passwords-mismatch"));
    }
}

void tst_PasswordAgent::wrongCurrentPasswordMayBeRetried()
{
    QSignalSpy confirm(m_agent.get(), &PasswordAgent::confirmPassword);
    FakePasswordRequest request(PasswordAgent::Confirm, QString());
    QVERIFY(m_agent->addRequest(&request));

    m_agent->submitPassword(QStringLiteral("wrong"));
    m_agent->submitPassword(QStringLiteral("ignored while validating"));
    request.answerValidation(false);
    QCOMPARE(confirm.last().first().toString(), qtTrId("quillet-korvo-home-security-ui-la-incorrect-password"));
    m_agent->submitPassword(QStringLiteral("wrong again"));
    // A refusal that carries its own text replaces the default incorrect-password message.
    request.answerValidation(false, QStringLiteral("Locked for a minute"));
    QCOMPARE(confirm.last().first().toString(), QStringLiteral("Locked for a minute"));
    // Failed validations produce no completion or rejection; the request stays on screen and can
    // take more tries.
    QVERIFY(request.events.isEmpty());
    m_agent->submitPassword(QStringLiteral("right"));
    request.answerValidation(true);

    QCOMPARE(request.validated, (QStringList { "wrong", "wrong again", "right" }));
    QCOMPARE(request.events, (QStringList { "complete:", "release" }));
}

void tst_PasswordAgent::queueShowsRequestsInArrivalOrder()
{
    QSignalSpy show(m_agent.get(), &PasswordAgent::show);
    QSignalSpy hide(m_agent.get(), &PasswordAgent::hide);
    FakePasswordRequest first(PasswordAgent::Confirm, QStringLiteral("first"));
    FakePasswordRequest second(PasswordAgent::Confirm, QStringLiteral("second"));
    QVERIFY(m_agent->addRequest(&first));
    QVERIFY(m_agent->addRequest(&second));
    QCOMPARE(m_agent->message(), QStringLiteral("first"));

    // Cancelling rejects and releases only the shown request. The next request in the queue is
    // shown without a hide, so the whole queue produces a single show and a single hide.
    m_agent->cancel();
    QCOMPARE(first.events, (QStringList { "reject", "release" }));
    QCOMPARE(m_agent->message(), QStringLiteral("second"));
    QCOMPARE(hide.count(), 0);

    m_agent->submitPassword(QStringLiteral("pw"));
    second.answerValidation(true);
    QCOMPARE(second.events, (QStringList { "complete:", "release" }));
    QCOMPARE(show.count(), 1);
    QCOMPARE(hide.count(), 1);
}

void tst_PasswordAgent::withdrawnRequestMovesOn()
{
    QSignalSpy hide(m_agent.get(), &PasswordAgent::hide);
    FakePasswordRequest first(PasswordAgent::Confirm, QStringLiteral("first"));
    FakePasswordRequest queued(PasswordAgent::Confirm, QStringLiteral("queued"));
    FakePasswordRequest last(PasswordAgent::Confirm, QStringLiteral("last"));
    QVERIFY(m_agent->addRequest(&first));
    QVERIFY(m_agent->addRequest(&queued));
    QVERIFY(m_agent->addRequest(&last));

    // Withdrawing a request that is still queued leaves the shown one alone. Withdrawing the shown
    // one moves to the next, and withdrawing the last one hides the dialog.
    m_agent->removeRequests({ &queued });
    QCOMPARE(m_agent->message(), QStringLiteral("first"));
    m_agent->removeRequests({ &first });
    QCOMPARE(m_agent->message(), QStringLiteral("last"));
    m_agent->removeRequests({ &last });
    QCOMPARE(hide.count(), 1);
    QCOMPARE(m_agent->status(), PasswordAgent::Inactive);
    // Withdrawn requests are not called at all.
    QVERIFY(first.events.isEmpty() && queued.events.isEmpty() && last.events.isEmpty());
}

void tst_PasswordAgent::propertiesAreReadPerRequest()
{
    // The agent reads these properties from whichever request is shown. The plain request sets
    // none of them, so once custom is cancelled every value must go back to its default instead of
    // keeping custom's.
    FakePasswordRequest custom(PasswordAgent::Confirm, QString(),
                               { { "maximumLength", 6 }, { "minimumLength", 4 }, { "echo", 0 },
                                 { "alllowedCharacters", 0 }, { "applicationPid", 42 },
                                 { "acceptText", "Unlock" } });
    FakePasswordRequest plain(PasswordAgent::Confirm, QString());
    QVERIFY(m_agent->addRequest(&custom));
    QVERIFY(m_agent->addRequest(&plain));
    QCOMPARE(m_agent->maximumLength(), 6);
    QCOMPARE(m_agent->minimumLength(), 4);
    QCOMPARE(m_agent->echo(), PasswordAgent::Normal);
    QCOMPARE(m_agent->allowedCharacters(), PasswordAgent::NumericCharacters);
    QCOMPARE(m_agent->applicationPid(), 42);
    QCOMPARE(m_agent->acceptText(), QStringLiteral("Unlock"));

    m_agent->cancel();
    QCOMPARE(m_agent->maximumLength(), 1000);
    QCOMPARE(m_agent->minimumLength(), 0);
    QCOMPARE(m_agent->echo(), PasswordAgent::DelayedMask);
    QCOMPARE(m_agent->allowedCharacters(), PasswordAgent::AlphanumericCharacters);
    QCOMPARE(m_agent->applicationPid(), 0);
    QCOMPARE(m_agent->acceptText(), qtTrId("quillet-korvo-home-security-ui-bt-confirm"));
}

void tst_PasswordAgent::assessmentGatesCreateStep_data()
{
    QTest::addColumn<PasswordAgent::Strength>("rating");
    QTest::addColumn<bool>("accepted");

    // Unknown and Inadequate hold the create step, while Adequate, Weak and Strong all let it move
    // on to the repeat step.
    QTest::newRow("unknown") << PasswordAgent::Unknown << false;
    QTest::newRow("inadequate") << PasswordAgent::Inadequate << false;
    QTest::newRow("adequate") << PasswordAgent::Adequate << true;
    QTest::newRow("weak") << PasswordAgent::Weak << true;
    QTest::newRow("strong") << PasswordAgent::Strong << true;
}

void tst_PasswordAgent::assessmentGatesCreateStep()
{
    QFETCH(PasswordAgent::Strength, rating);
    QFETCH(bool, accepted);

    QSignalSpy repeat(m_agent.get(), &PasswordAgent::repeatPassword);
    FakePasswordRequest request(PasswordAgent::Create | PasswordAgent::Repeat, QString(), { { "assessPasswords", true } });
    QVERIFY(m_agent->addRequest(&request));
    QCOMPARE(m_agent->strength(), PasswordAgent::Inadequate);

    m_agent->submitPassword(QStringLiteral("abc"));
    QCOMPARE(repeat.count(), 0);
    m_agent->assessNewPassword(QStringLiteral("abc"));
    // The agent stays in AssessingPassword until the request answers.
    QCOMPARE(m_agent->status(), PasswordAgent::AssessingPassword);
    request.answerAssessment(rating, QStringLiteral("hint"));
    QCOMPARE(m_agent->strength(), rating);
    QCOMPARE(m_agent->hint(), QStringLiteral("hint"));
    m_agent->submitPassword(QStringLiteral("abc"));
    QCOMPARE(repeat.count(), accepted ? 1 : 0);
}

void tst_PasswordAgent::mismatchResetsStrength()
{
    QSignalSpy repeat(m_agent.get(), &PasswordAgent::repeatPassword);
    FakePasswordRequest request(PasswordAgent::Create | PasswordAgent::Repeat, QString(), { { "assessPasswords", true } });
    QVERIFY(m_agent->addRequest(&request));
    m_agent->assessNewPassword(QStringLiteral("G00d-pass"));
    request.answerAssessment(PasswordAgent::Strong, QStringLiteral("fine"));
    m_agent->submitPassword(QStringLiteral("G00d-pass"));
    // The repeat does not match, so the agent goes back to the create step. The strength and hint
    // of the earlier assessment must be cleared there, as checked below.
    m_agent->submitPassword(QStringLiteral("different"));

    // Back in the create step, an unassessed password must not get through.
    QCOMPARE(m_agent->strength(), PasswordAgent::Inadequate);
    QCOMPARE(m_agent->hint(), QString());
    m_agent->submitPassword(QStringLiteral("x"));
    // The single repeatPassword counted is the one from "G00d-pass"; the unassessed "x" did not
    // add a second.
    QCOMPARE(repeat.count(), 1);
}

void tst_PasswordAgent::onlyLatestTypedPasswordIsAssessedNext()
{
    FakePasswordRequest request(PasswordAgent::Create | PasswordAgent::Repeat, QString(), { { "assessPasswords", true } });
    QVERIFY(m_agent->addRequest(&request));
    // "a" is sent for assessment at once. "ab" and "abc" arrive while that assessment is pending,
    // and only the newest is kept, so after the answer "abc" is assessed and "ab" never is.
    m_agent->assessNewPassword(QStringLiteral("a"));
    m_agent->assessNewPassword(QStringLiteral("ab"));
    m_agent->assessNewPassword(QStringLiteral("abc"));
    request.answerAssessment(PasswordAgent::Weak);
    QCOMPARE(request.assessed, (QStringList { "a", "abc" }));
    QCOMPARE(m_agent->status(), PasswordAgent::AssessingPassword);
}

void tst_PasswordAgent::lateAnswersAreIgnored()
{
    FakePasswordRequest first(PasswordAgent::Confirm, QString());
    FakePasswordRequest second(PasswordAgent::Confirm, QString());
    QVERIFY(m_agent->addRequest(&first));
    QVERIFY(m_agent->addRequest(&second));
    m_agent->submitPassword(QStringLiteral("pw"));
    // The validation callback is copied before first is withdrawn, so it can be called after the
    // agent has moved on.
    const PasswordAgent::ValidateDone late = first.validateDone;
    m_agent->removeRequests({ &first });
    QCOMPARE(m_agent->message(), second.message);

    // The late answer must neither complete first nor be taken as an answer for second, which is
    // now shown.
    late(true, QString());
    QVERIFY(first.events.isEmpty());
    QVERIFY(second.events.isEmpty());
    QCOMPARE(m_agent->status(), PasswordAgent::ExpectingPassword);

    // The same request queued again is a new request: an answer to its earlier round is late too.
    m_agent->cancel();
    QVERIFY(m_agent->addRequest(&first));
    late(true, QString());
    QVERIFY(first.events.isEmpty());
}

void tst_PasswordAgent::passwordsDoNotOutliveTheirRequest()
{
    FakePasswordRequest creating(PasswordAgent::Create | PasswordAgent::Repeat, QString());
    FakePasswordRequest confirming(PasswordAgent::Confirm, QString());
    QVERIFY(m_agent->addRequest(&creating));
    QVERIFY(m_agent->addRequest(&confirming));
    // "earlier-secret" belongs to the creating request's create step. Cancelling that request must
    // discard it, so the confirming request completes from its own password alone.
    m_agent->submitPassword(QStringLiteral("earlier-secret"));
    m_agent->cancel();

    m_agent->submitPassword(QStringLiteral("current"));
    confirming.answerValidation(true);
    QCOMPARE(confirming.events, (QStringList { "complete:", "release" }));
}

void tst_PasswordAgent::idleDialogIsDestroyedAndRebuilt()
{
    // The window is destroyed 50 ms after the agent goes idle.
    m_agent->setDialogDestroyInterval(50);
    FakePasswordRequest request(PasswordAgent::Confirm, QString());
    QVERIFY(m_agent->addRequest(&request));
    QPointer<QWindow> dialog = m_agent->dialogWindow();
    QVERIFY(dialog);
    QCOMPARE(dialog->property("agent").value<QObject *>(), m_agent.get());
    QSignalSpy clear(m_agent.get(), &PasswordAgent::clearPassword);
    // Hiding the window asks the dialog to clear its field through clearPassword.
    dialog->show();
    dialog->hide();
    QCOMPARE(clear.count(), 1);

    m_agent->cancel();
    // With no requests left, the window is destroyed once the interval has passed.
    QTRY_VERIFY(!dialog);

    // The same fake is queued again, so its recorded events from the previous round are cleared
    // first.
    request.events.clear();
    QVERIFY(m_agent->addRequest(&request));
    QVERIFY(m_agent->dialogWindow());
    // A new request before the interval ends keeps the window.
    m_agent->cancel();
    dialog = m_agent->dialogWindow();
    QVERIFY(m_agent->addRequest(&request));
    QTest::qWait(100);
    QCOMPARE(m_agent->dialogWindow(), dialog.data());
}

void tst_PasswordAgent::brokenDialogRefusesRequests_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("warning");

    // A syntax error gets a warning that names the file. A document that loads but is not a Window
    // gets the agent's own warning.
    QTest::newRow("syntax error") << QByteArray("Window {") << QString();
    QTest::newRow("not a window") << QByteArray("import QtQuick 2.6\nItem { property QtObject agent }\n")
                                  << "Password dialog component is not a window";
}

void tst_PasswordAgent::brokenDialogRefusesRequests()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, warning);

    m_agent->setDialogPath(writeFile(QStringLiteral("Broken.qml"), document));
    if (warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Broken.qml")));
    else
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    FakePasswordRequest request(PasswordAgent::Confirm, QString());
    // addRequest returns false when the dialog cannot be built, and the request is not queued.
    QVERIFY(!m_agent->addRequest(&request));

    // The failure is for good, even once the document is fixed.
    m_agent->setDialogPath(m_dialogPath);
    QVERIFY(!m_agent->addRequest(&request));
    QVERIFY(!m_agent->dialogWindow());
    QVERIFY(request.events.isEmpty());
}

QTEST_MAIN(tst_PasswordAgent)
#include "tst_passwordagent.moc"
