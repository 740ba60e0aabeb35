// The reference dialogs of the security UI with the real agents: they load as windows, mask
// every secret whatever echo a request asks for, show outside text as plain text, and hand
// what is typed to the agent.
#include "fakepasswordrequest.h"
#include "passwordagent.h"
#include "quickitems.h"
#include "securitycodeagent.h"
#include "securityuipaths.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml>
#include <QtTest>

// Loads the installed reference dialogs through real PasswordAgent and SecurityCodeAgent objects
// and inspects their items by object name.
class tst_SecurityUiShell : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passwordDialogMasksInput_data();
    void passwordDialogMasksInput();
    void securityCodeDialogLoads();
};

void tst_SecurityUiShell::initTestCase()
{
    // Registers the agent type with QML and checks that the installed password dialog exists
    // before any test tries to load it.
    qmlRegisterType<PasswordAgent>("Velmora.Quillet.Security", 1, 0, "PasswordAgent");
    QVERIFY(QFile::exists(SecurityUiPaths::passwordDialog()));
}

void tst_SecurityUiShell::passwordDialogMasksInput_data()
{
    // One row per echo mode the agent defines. Every row expects the same masked field, since the
    // dialog must ignore the requested echo.
    QTest::addColumn<int>("echo");
    QTest::newRow("normal") << int(PasswordAgent::Normal);
    QTest::newRow("mask") << int(PasswordAgent::Mask);
    QTest::newRow("delayed mask") << int(PasswordAgent::DelayedMask);
}

void tst_SecurityUiShell::passwordDialogMasksInput()
{
    QFETCH(int, echo);

    QQmlEngine engine;
    PasswordAgent agent(&engine);
    // The message holds markup and punctuation. It must reach the label unchanged, with textFormat
    // 0, which is Text.PlainText.
    FakePasswordRequest request(PasswordAgent::Confirm, QStringLiteral("<b>Disk</b>, key; 1"), { { "echo", echo } });
    QVERIFY(agent.addRequest(&request));
    auto *window = qobject_cast<QQuickWindow *>(agent.dialogWindow());
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());

    QQuickItem *message = QuickItems::itemNamed(window->contentItem(), QStringLiteral("message"));
    QVERIFY(message);
    QCOMPARE(message->property("text").toString(), QStringLiteral("<b>Disk</b>, key; 1"));
    QCOMPARE(message->property("textFormat").toInt(), 0);

    QQuickItem *input = QuickItems::itemNamed(window->contentItem(), QStringLiteral("passwordInput"));
    QVERIFY(input);
    QCOMPARE(input->property("echoMode").toInt(), 2); // TextInput.Password
    input->setProperty("text", QStringLiteral("typed"));
    // With a password echo mode, the shown text must differ from what was typed.
    QVERIFY(input->property("displayText").toString() != QStringLiteral("typed"));
    // Emits the field's accepted signal as if Enter were pressed. The typed text must reach the
    // request's validation, and a positive answer must close the window.
    QMetaObject::invokeMethod(input, "accepted");
    QCOMPARE(request.validated, QStringList { "typed" });
    request.answerValidation(true);
    QTRY_VERIFY(!window->isVisible());
}

void tst_SecurityUiShell::securityCodeDialogLoads()
{
    QQmlEngine engine;
    SecurityCodeAgent agent(&engine);
    // Emitting the agent's signal directly opens the security-code dialog without any device lock.
    emit agent.authenticationUnavailable(1);
    QVERIFY(agent.dialogWindow());
    QTRY_VERIFY(agent.dialogWindow()->isVisible());
    auto *window = qobject_cast<QQuickWindow *>(agent.dialogWindow());
    QQuickItem *code = QuickItems::itemNamed(window->contentItem(), QStringLiteral("codeInput"));
    QVERIFY(code);
    QCOMPARE(code->property("echoMode").toInt(), 2);
    // Emitting the agent's end signal directly must hide the window.
    emit agent.authenticationEnded(false);
    QTRY_VERIFY(!window->isVisible());
}

QTEST_MAIN(tst_SecurityUiShell)
#include "tst_securityuishell.moc"
