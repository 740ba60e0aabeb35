/*
 * Starts two throwaway dbus-daemons from config files written into a scratch directory: a system
 * bus with a deny-by-default policy that includes the home program's system policy, and an open
 * session bus that includes three session policies. A Python helper, run with the test's own
 * credentials, claims every name in SessionNames on the session bus, so later requests and calls
 * meet an existing owner. Each row runs gdbus as a chosen identity and checks the reply text for a
 * request-name result code or for AccessDenied. initTestCase must finish before any row runs, and
 * cleanupTestCase stops the helper before the buses.
 */
#include "testenvironment.h"

#include <QProcess>
#include <QtTest>

#include <grp.h>

// The programs' bus policies, read by real dbus-daemons: the home program's system-bus policy on
// a bus whose own rules are a strict system bus's (as Debian's system.conf: nobody owns names or
// sends method calls unless a policy says so), and the session-bus policies of the home program,
// the window prompt and the Bluetooth UI on a bus with a session bus's open rules (anyone owns
// and calls anything), here also open to every user so that other users can try. The test runs
// where the group "privileged" exists (tests/harness/with-privileged-group).
class tst_BusPolicy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void owningTheNfcName_data();
    void owningTheNfcName();
    void owningSessionNames_data();
    void owningSessionNames();
    void callingPrivilegedMethods_data();
    void callingPrivilegedMethods();

private:
    QString startBus(QProcess *bus, const QString &configFile, const QString &config);
    QStringList onSessionBus(const QString &identity, const QStringList &gdbusArguments) const;

    // System bus process; the address it prints is kept in m_address for the name-ownership rows.
    QProcess m_bus;
    QString m_address;
    // Session bus process; its address, m_sessionAddress, goes to the helper and into every
    // command line that onSessionBus builds.
    QProcess m_sessionBus;
    QString m_sessionAddress;
    // Python helper that holds the session names for the whole run; it must outlive every row and
    // is stopped first in cleanupTestCase.
    QProcess m_owner;
};

namespace {

// Names the helper claims at start-up and that owningSessionNames checks one by one; every entry
// is held by the helper, so a permitted request for one finds it taken.
const QStringList SessionNames { "com.korvo.PinQuery", "org.tavimobile.quillet", "com.korvo.windowprompt",
                                 "com.korvo.Bluetooth", "com.korvo.obex" };

// Maps a row's identity label to the words placed before env and gdbus; a label not matched here,
// such as "root", gives an empty prefix, so the command runs with the test's own credentials.
QStringList identityPrefix(const QString &identity)
{
    const struct group *privileged = getgrnam("privileged");
    // Falls back to a fixed gid string when the lookup fails; initTestCase already requires the
    // group to exist.
    const QString group = privileged ? QString::number(privileged->gr_gid) : QStringLiteral("4300");
    if (identity == QLatin1String("nobody"))
        return TestEnvironment::asNobody({});
    if (identity == QLatin1String("ordinary user"))
        return { "setpriv", "--reuid=4242", "--regid=4242", "--clear-groups" };
    if (identity == QLatin1String("member of privileged"))
        return { "setpriv", "--reuid=4242", "--regid=4242", "--groups=" + group };
    return {};
}

} // namespace

void tst_BusPolicy::initTestCase()
{
    // Fails early with the harness hint, since the policies name the group and the
    // member-of-privileged rows need its gid.
    QVERIFY2(getgrnam("privileged"), "run the test with tests/harness/with-privileged-group");
    const QString directory = TestEnvironment::makeScratchDirectory(QStringLiteral("strict-bus"));
    const QString source = TestEnvironment::sourceDirectory();
    const QString policy = source + QStringLiteral("/home/dbus/quillet.conf");
    QVERIFY(QFile::exists(policy));
    // %1 puts the socket in the scratch directory and %2 includes the program's policy after the
    // strict default, so the include can only widen what the default denies: owning names and
    // sending method calls, except calls to the bus driver, which RequestName needs.
    m_address = startBus(&m_bus, directory + QStringLiteral("/system.conf"), QStringLiteral(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>system</type><listen>unix:path=%1/socket</listen><auth>EXTERNAL</auth>\n"
        "<policy context=\"default\"><allow user=\"*\"/><deny own=\"*\"/><deny send_type=\"method_call\"/>\n"
        "<allow send_type=\"signal\"/><allow send_requested_reply=\"true\" send_type=\"method_return\"/>\n"
        "<allow send_requested_reply=\"true\" send_type=\"error\"/><allow receive_type=\"method_call\"/>\n"
        "<allow receive_type=\"method_return\"/><allow receive_type=\"error\"/><allow receive_type=\"signal\"/>\n"
        "<allow send_destination=\"org.freedesktop.DBus\" send_interface=\"org.freedesktop.DBus\"/></policy>\n"
        "<include>%2</include></busconfig>\n").arg(directory, policy));
    QVERIFY(!m_address.isEmpty());

    QStringList includes;
    for (const QString &file : { "/home/dbus/quillet-session.conf", "/windowprompt/quillet-windowprompt.conf",
                                 "/bluetooth-ui/quillet-bluetooth-ui.conf" }) {
        QVERIFY(QFile::exists(source + file));
        includes.append(QStringLiteral("<include>%1</include>").arg(source + file));
    }
    // The default policy here lets any user own and call anything, and the three included policies
    // follow it, so any refusal the tests see comes from those includes.
    m_sessionAddress = startBus(&m_sessionBus, directory + QStringLiteral("/session.conf"), QStringLiteral(
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig><type>session</type><listen>unix:path=%1/session</listen><auth>EXTERNAL</auth>\n"
        "<policy context=\"default\"><allow user=\"*\"/><allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>\n%2</busconfig>\n")
        .arg(directory, includes.join(QString())));
    QVERIFY(!m_sessionAddress.isEmpty());

    // Root holds the names, as the programs would, and answers nothing: a call the bus lets
    // through ends in an unknown-object error, one it refuses in AccessDenied.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The helper's dbus.SessionBus() reads this variable, which points it at the test bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionAddress);
    m_owner.setProcessEnvironment(environment);
    // The names arrive as argv, and BusName requests each one before 'ready' is printed, so that
    // line means all names are held.
    m_owner.start(QStringLiteral("/usr/bin/python3"), QStringList { "-c",
        "import sys, dbus, dbus.service\n"
        "from dbus.mainloop.glib import DBusGMainLoop\n"
        "from gi.repository import GLib\n"
        "DBusGMainLoop(set_as_default=True)\n"
        "bus = dbus.SessionBus()\n"
        "names = [dbus.service.BusName(name, bus) for name in sys.argv[1:]]\n"
        "print('ready', flush=True)\n"
        "GLib.MainLoop().run()\n" } + SessionNames);
    QVERIFY(m_owner.waitForStarted());
    QVERIFY(m_owner.waitForReadyRead(20000));
    QCOMPARE(m_owner.readLine().trimmed(), QByteArray("ready"));
}

// Writes the config to the given file, starts dbus-daemon in the foreground and returns the first
// stdout line, the address printed by --print-address=1. Any failure returns an empty string,
// which the callers check with QVERIFY.
QString tst_BusPolicy::startBus(QProcess *bus, const QString &file, const QString &config)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    out.write(config.toUtf8());
    out.close();
    // The privileged group is looked up by name; the policies must load without it, too.
    bus->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bus->start(QStringLiteral("dbus-daemon"), { QStringLiteral("--config-file=") + file,
                                                QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    if (!bus->waitForStarted() || !bus->waitForReadyRead(10000))
        return QString();
    return QString::fromUtf8(bus->readLine()).trimmed();
}

// Builds a full command: the identity prefix, then env to hand gdbus the session bus address, then
// gdbus call --session with the row's arguments. For "ordinary user" this gives setpriv ...
// --clear-groups env DBUS_SESSION_BUS_ADDRESS=... gdbus call --session -d ....
QStringList tst_BusPolicy::onSessionBus(const QString &identity, const QStringList &gdbusArguments) const
{
    return identityPrefix(identity)
        + QStringList { "env", "DBUS_SESSION_BUS_ADDRESS=" + m_sessionAddress, "gdbus", "call", "--session" }
        + gdbusArguments;
}

void tst_BusPolicy::cleanupTestCase()
{
    // The helper is stopped before the buses it is connected to; each process gets terminate() and
    // then the default wait.
    for (QProcess *process : { &m_owner, &m_sessionBus, &m_bus }) {
        process->terminate();
        process->waitForFinished();
    }
}

void tst_BusPolicy::owningTheNfcName_data()
{
    QTest::addColumn<bool>("unprivileged");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("allowed");

    // On the system bus only root gets the NFC name through the included policy; nobody is refused
    // that name, and root is refused any name the policy does not list, because the default denies
    // owning.
    QTest::newRow("root, NFC handler") << false << "org.velmoraos.system_nfc" << true;
    QTest::newRow("nobody, NFC handler") << true << "org.velmoraos.system_nfc" << false;
    QTest::newRow("root, another name") << false << "org.velmoraos.other" << false;
}

void tst_BusPolicy::owningTheNfcName()
{
    QFETCH(bool, unprivileged);
    QFETCH(QString, name);
    QFETCH(bool, allowed);

    // RequestName with flags 0; a reply of 1 means the caller became the primary owner, which
    // gdbus prints as "(uint32 1,)".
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
        // A refused call must both fail and name AccessDenied, so a failure for some other reason
        // does not pass as a denial.
        QVERIFY2(status != 0 && output.contains("AccessDenied"), output.constData());
    }
}

void tst_BusPolicy::owningSessionNames_data()
{
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("allowed");

    // A squatter started before the program cannot take its name; the program's own group can
    // (once the holder of this test lets go, in the queue).
    for (const QString &name : SessionNames) {
        QTest::newRow(qPrintable("nobody, " + name)) << "nobody" << name << false;
        QTest::newRow(qPrintable("ordinary user, " + name)) << "ordinary user" << name << false;
        QTest::newRow(qPrintable("member of privileged, " + name)) << "member of privileged" << name << true;
        QTest::newRow(qPrintable("root, " + name)) << "root" << name << true;
    }
    // A name outside the included policies stays open under the session default, even to nobody.
    QTest::newRow("nobody, another name") << "nobody" << "org.example.Other" << true;
}

void tst_BusPolicy::owningSessionNames()
{
    QFETCH(QString, identity);
    QFETCH(QString, name);
    QFETCH(bool, allowed);

    // Flag 4 (do not queue): the answer is 1 for a new owner, 3 when the name is taken.
    QByteArray output;
    const int status = TestEnvironment::run(onSessionBus(identity, {
        "-d", "org.freedesktop.DBus", "-o", "/org/freedesktop/DBus", "-m", "org.freedesktop.DBus.RequestName",
        name, "uint32 4" }), &output);
    if (allowed) {
        // 3 is expected for the names the helper holds and 1 for the unlisted name, which no one
        // else owns.
        QVERIFY2(status == 0 && (output.contains("(uint32 1,)") || output.contains("(uint32 3,)")), output.constData());
    } else {
        QVERIFY2(status != 0 && output.contains("AccessDenied"), output.constData());
    }
}

void tst_BusPolicy::callingPrivilegedMethods_data()
{
    // The identity is put at the front of each row's list by the data function, and the test takes
    // it off again.
    QTest::addColumn<QStringList>("call"); // destination, path, method, arguments...
    QTest::addColumn<bool>("privileged");

    // The last entry stays callable by anyone; the included policies restrict the others.
    const QList<QPair<QStringList, bool>> calls {
        { { "com.korvo.PinQuery", "/com/korvo/PinQuery", "com.korvo.PinQuery.requestSimPin", "/ril_0" }, true },
        { { "org.tavimobile.quillet", "/org/tavimobile/quillet/screenshot", "org.tavimobile.quillet.saveScreenshot", "" }, true },
        { { "com.korvo.windowprompt", "/com/korvo/windowprompt", "com.korvo.windowprompt.showStorageDevicePrompt", "{}" }, true },
        { { "com.korvo.windowprompt", "/com/korvo/windowprompt", "com.korvo.windowprompt.showTermsPrompt", "{}" }, true },
        { { "com.korvo.Bluetooth", "/agent_ui", "com.korvo.Bluetooth.finishAction", "0" }, true },
        { { "com.korvo.obex", "/agent_ui", "com.korvo.obex.pendingTransferCanceled", "/t" }, true },
        // Any process opens Bluetooth sessions; the program decides.
        { { "com.korvo.Bluetooth", "/BluetoothSessionControl", "com.korvo.Bluetooth.startSession" }, false },
    };
    for (const auto &call : calls) {
        for (const QString &identity : { "nobody", "ordinary user", "member of privileged", "root" })
            QTest::newRow(qPrintable(identity + QStringLiteral(", ") + call.first.at(2))) << (QStringList { identity } + call.first) << call.second;
    }
}

void tst_BusPolicy::callingPrivilegedMethods()
{
    QFETCH(QStringList, call);
    QFETCH(bool, privileged);

    // After takeFirst the list holds the destination, path and method, then the arguments, which
    // call.mid(3) passes on to gdbus.
    const QString identity = call.takeFirst();
    // Worked case: an ordinary user calling requestSimPin has privileged true and is neither
    // allowed identity, so allowed is false and AccessDenied is expected; startSession has
    // privileged false, so it is allowed for every identity.
    const bool allowed = !privileged || identity == QLatin1String("member of privileged") || identity == QLatin1String("root");
    QByteArray output;
    // The exit status is ignored because the helper only holds names and exports no objects, so
    // allowed and refused calls both fail; only the error text tells them apart.
    TestEnvironment::run(onSessionBus(identity, QStringList { "-d", call.at(0), "-o", call.at(1), "-m", call.at(2) }
                                                    + call.mid(3)), &output);
    QVERIFY2(output.contains("AccessDenied") != allowed, output.constData());
    if (allowed)
        QVERIFY2(output.contains("org.freedesktop.DBus.Error.Unknown"), output.constData());
}

QTEST_GUILESS_MAIN(tst_BusPolicy)

#include "tst_buspolicy.moc"
