#include "testenvironment.h"

#include <QProcess>
#include <QtTest>

// The home program's system-bus policy, read by a real dbus-daemon whose own rules are a strict
// system bus's (as Debian's system.conf): nobody owns names or sends method calls unless a policy
// says so.
class tst_BusPolicy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void owningTheNfcName_data();
    void owningTheNfcName();

private:
    QProcess m_bus;
    QString m_address;
};

void tst_BusPolicy::initTestCase()
{
    const QString directory = TestEnvironment::makeScratchDirectory(QStringLiteral("strict-bus"));
    const QString policy = TestEnvironment::sourceDirectory() + QStringLiteral("/home/dbus/quillet.conf");
    QVERIFY(QFile::exists(policy));
    QFile config(directory + QStringLiteral("/bus.conf"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>system</type><listen>unix:path=%1/socket</listen><auth>EXTERNAL</auth>\n"
        "<policy context=\"default\"><allow user=\"*\"/><deny own=\"*\"/><deny send_type=\"method_call\"/>\n"
        "<allow send_type=\"signal\"/><allow send_requested_reply=\"true\" send_type=\"method_return\"/>\n"
        "<allow send_requested_reply=\"true\" send_type=\"error\"/><allow receive_type=\"method_call\"/>\n"
        "<allow receive_type=\"method_return\"/><allow receive_type=\"error\"/><allow receive_type=\"signal\"/>\n"
        "<allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus\"/></policy>\n"
        "<include>%2</include></busconfig>\n").arg(directory, policy).toUtf8());
    config.close();
    // The privileged group is looked up by name; the policy must load without it, too.
    m_bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_bus.start(QStringLiteral("dbus-daemon"), { QStringLiteral("--config-file=") + config.fileName(),
                                                 QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    QVERIFY(m_bus.waitForStarted());
    QVERIFY(m_bus.waitForReadyRead(10000));
    m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
}

void tst_BusPolicy::cleanupTestCase()
{
    m_bus.terminate();
    m_bus.waitForFinished();
}

void tst_BusPolicy::owningTheNfcName_data()
{
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("root, NFC handler") << false << "org.velmoraos.system_nfc" << true;
    QTest::newRow("nobody, NFC handler") << true << "org.velmoraos.system_nfc" << false;
    QTest::newRow("root, another name") << false << "org.velmoraos.other" << false;
}

void tst_BusPolicy::owningTheNfcName()
{
    QFETCH(bool, unprivileged);
    QFETCH(QString, name);
    QFETCH(bool, allowed);

    QStringList command { QStringLiteral("gdbus"), QStringLiteral("call"), QStringLiteral("--address"), m_address,
                          QStringLiteral("-d"), QStringLiteral("org.freedesktop.DBus"), QStringLiteral("-o"),
                          QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("-m"),
                          QStringLiteral("org.freedesktop.DBus.RequestName"), name, QStringLiteral("uint32 0") };
    if (unprivileged)
        command = TestEnvironment::asNobody(command);
    QByteArray output;
    const int status = TestEnvironment::run(command, &output);
    if (allowed) {
        QVERIFY2(status == 0 && output.contains("(uint32 1,)"), output.constData());
    } else {
        QVERIFY2(status != 0 && output.contains("AccessDenied"), output.constData());
    }
}

QTEST_GUILESS_MAIN(tst_BusPolicy)

#include "tst_buspolicy.moc"
