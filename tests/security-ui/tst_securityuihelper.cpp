// The privileged helper's refusals, as its callers meet them: sockets outside the ask-password
// directory, polkit answers from a user other than root, wrong arguments. Delivery itself is
// shown with systemd-ask-password (tst_askpasswordsystemd) and polkit (tst_polkitagent).
#include "dbusmock.h"
#include "testenvironment.h"

#include <QtTest>

class tst_SecurityUiHelper : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
};

void tst_SecurityUiHelper::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("socket elsewhere") << QStringList { "--accept-ask-password", "/tmp/sck" } << false << 2;
    QTest::newRow("socket climbing out") << QStringList { "--accept-ask-password", "/run/systemd/ask-password/../x" } << false << 2;
    QTest::newRow("socket in a subdirectory") << QStringList { "--decline-ask-password", "/run/systemd/ask-password/a/b" } << false << 2;
    QTest::newRow("directory itself") << QStringList { "--decline-ask-password", "/run/systemd/ask-password/" } << false << 2;
    QTest::newRow("polkit as nobody") << QStringList { "--authenticate-polkit", "cookie", "1000" } << true << 2;
    QTest::newRow("polkit negative uid") << QStringList { "--authenticate-polkit", "cookie", "-1" } << false << 64;
    QTest::newRow("polkit uid with junk") << QStringList { "--authenticate-polkit", "cookie", "10x" } << false << 64;
    QTest::newRow("no arguments") << QStringList() << false << 64;
    QTest::newRow("unknown mode") << QStringList { "--other", "x" } << false << 64;
}

void tst_SecurityUiHelper::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, asNobody);
    QFETCH(int, exitCode);

    DBusMock polkit(DBusMock::SystemBus);
    QVERIFY(polkit.startTemplate(TestEnvironment::harnessDirectory() + "/polkitd_agent.py"));
    QStringList command = QStringList { QStringLiteral(HELPER_PROGRAM) } + arguments;
    if (asNobody)
        command = TestEnvironment::asNobody(command);
    QCOMPARE(TestEnvironment::run(command), exitCode);
    const QDBusMessage responses = polkit.mockCall(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), QStringLiteral("Responses"));
    QVERIFY(responses.arguments().value(0).toStringList().isEmpty());
}

QTEST_MAIN(tst_SecurityUiHelper)
#include "tst_securityuihelper.moc"
