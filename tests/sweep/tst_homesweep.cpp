// Every method of the home program, sent malformed, oversized and unprivileged calls. It runs in a
// private mount namespace with an empty tmpfs over the control groups, which it would join.
#include "sweeptest.h"

#include <QDBusConnection>
#include <QtTest>

namespace {

const QString Denied = QStringLiteral("error:org.freedesktop.DBus.Error.AccessDenied");
const QString Notifications = QStringLiteral("org.freedesktop.Notifications");
const QString NotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString Nfc = QStringLiteral("org.velmoraos.system_nfc");
// The test's own notification, listed by its owner hint; the rows' calls name it.
const uint FixtureId = 7;

// Anyone may publish notifications and read their own; root may replace and close the test's
// (another process of the same user), nobody may not. Privileged callers take screenshots and
// ask for the SIM PIN. The system-bus agents take calls from their daemon's connection only.
const QList<SweepRow> Rows {
    { "session", NotificationsPath, Notifications, "Notify", "susssasa{sv}i", "reply", "reply", true,
      R"(["sweep", 7, "", "Replaced", "", [], {"x-korvo-owner": "sweep"}, 0])" },
    { "session", NotificationsPath, Notifications, "CloseNotification", "u", "reply",
      "error:org.freedesktop.DBus.Error.InvalidArgs", true, "[7]" },
    { "session", NotificationsPath, Notifications, "GetCapabilities", "", "reply", "reply", false, {} },
    { "session", NotificationsPath, Notifications, "GetServerInformation", "", "reply", "reply", false, {} },
    { "session", NotificationsPath, "org.velmoraos.quillet.Notifications", "GetNotifications", "s", "reply", "reply",
      false, R"(["sweep"])" },
    // Root's call with an empty path saves a screenshot at the default path.
    { "session", "/org/tavimobile/quillet/screenshot", "org.tavimobile.quillet", "saveScreenshot", "s",
      "error:org.freedesktop.DBus.Error.Failed", Denied, true, R"(["/tmp/screenshot.txt"])" },
    { "session", "/com/korvo/PinQuery", "com.korvo.PinQuery", "requestSimPin", "s", "reply", Denied, false,
      R"(["/ril_0"])" },
    { "session", "/com/korvo/PinQuery", "com.korvo.PinQuery", "requestSimPin", "", "reply", Denied, false, {} },
    { "system", "/NetworkTrafficMonitor_*", "net.connman.Counter", "Usage", "oa{sv}a{sv}", Denied, Denied, false,
      R"(["/net/connman/service/cellular", {"RX.Bytes": {"type": "u", "value": 5}}, {}])" },
    { "system", "/NetworkTrafficMonitor_*", "net.connman.Counter", "Release", "", Denied, Denied, false, {} },
    { "system", "/com/korvo/Voicecall", "org.bluez.VoiceCallAgent", "Dial", "s", Denied, Denied, false, R"(["112"])" },
    { "system", "/com/korvo/Voicecall", "org.bluez.VoiceCallAgent", "Release", "", Denied, Denied, false, {} },
    { "system", "/org/velmoraos/system_nfc", Nfc, "handleNfcTagSmartPoster", "sssui(say)", "reply", "reply", false, {} },
    { "system", "/org/velmoraos/system_nfc", Nfc, "handleNfcTagText", "s", "reply", "reply", false, R"(["text"])" },
    { "system", "/org/velmoraos/system_nfc", Nfc, "handleNfcTagUri", "s", "reply", "reply", false,
      R"(["https://example.org/"])" },
    { "system", "/org/velmoraos/system_nfc", Nfc, "handleTargetPresentChanged", "b", "reply", "reply", false, "[true]" },
};

QDBusMessage notificationsCall(const QString &interface, const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Notifications, NotificationsPath, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

// The test's notification, published (or put back) from the test's own connection.
uint publishFixture()
{
    const QDBusMessage reply = notificationsCall(Notifications, "Notify",
        { "sweep", FixtureId, "", "Fixture", "Body", QStringList(), QVariantMap { { "x-korvo-owner", "sweep" } }, 0 });
    return reply.arguments().value(0).toUInt();
}

} // namespace

class tst_HomeSweep : public SweepTest
{
    Q_OBJECT

public:
    tst_HomeSweep()
        : SweepTest(Rows)
    {
    }

private slots:
    void initTestCase();
};

void tst_HomeSweep::initTestCase()
{
    const QString error = m_sweep.start(PROGRAM, QProcessEnvironment::systemEnvironment(),
                                        { "session:org.freedesktop.Notifications", "session:org.tavimobile.quillet",
                                          "session:com.korvo.PinQuery", "system:org.velmoraos.system_nfc" });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(publishFixture(), FixtureId);

    // The notifications the test sees as their publisher are part of the state.
    m_sweep.setModelState([] {
        return "notifications:\n" + BusSweep::printed(notificationsCall("org.velmoraos.quillet.Notifications",
                                                                         "GetNotifications", { "sweep" }));
    });
    m_sweep.setReset([] {
        publishFixture();
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        for (const QString &file : QDir(pictures).entryList({ "*.png" }, QDir::Files))
            QFile::remove(pictures + '/' + file);
    });
}

QTEST_GUILESS_MAIN(tst_HomeSweep)

#include "tst_homesweep.moc"
