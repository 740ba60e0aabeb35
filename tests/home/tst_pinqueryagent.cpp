// The PIN query agent against a scripted oFono (python3-dbusmock's ofono template): which SIM it
// publishes, when it asks QML to show the query, skipping, D-Bus requests from other processes
// (gdbus, also as an unprivileged user) and the SIM warning window.
#include "dbusmock.h"
#include "homewindow.h"
#include "messagecapture.h"
#include "mgconfitem.h"
#include "pinqueryagent.h"
#include "qmlpath.h"
#include "qofonoextmodemmanager.h"
#include "testenvironment.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QDir>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

HomeWindow *visibleWindow()
{
    const QList<QWindow *> windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (window->isVisible())
            return qobject_cast<HomeWindow *>(window);
    }
    return nullptr;
}

const QString SimInterface = QStringLiteral("org.ofono.SimManager");
// What the stock mock modem offers while it is powered; oFono takes them away with the power.
const QStringList PoweredInterfaces = {
    QStringLiteral("org.ofono.CallVolume"),          QStringLiteral("org.ofono.VoiceCallManager"),
    QStringLiteral("org.ofono.NetworkRegistration"), SimInterface,
    QStringLiteral("org.ofono.ConnectionManager"),
};
const QString ModemInterface = QStringLiteral("org.ofono.Modem");
const QString RebootOnInsertKey = QStringLiteral("/desktop/quillet-korvo-home/reboot_on_sim_insert");
const QString SubscriberIdentityKey = QStringLiteral("/apps/korvo-settings/cellular_subscriberidentity");
const QString LastIdentitiesKey = QStringLiteral("/apps/korvo-settings/last_cellular_subscriberidentities");

const char *const BrokenDocument = "import QtQuick 2.6\nRectangle { property int warningType: undefinedThing. }\n";

QStringList requestCommand(const QStringList &arguments)
{
    return QStringList { "gdbus", "call", "--session", "--dest", "com.korvo.PinQuery", "--object-path",
                         "/com/korvo/PinQuery", "--method", "com.korvo.PinQuery.requestSimPin" }
        + arguments;
}

} // namespace

class tst_PinQueryAgent : public QObject
{
    Q_OBJECT

public slots:
    void handleCanceled(const QString &modemPath) { m_canceled.append(modemPath); }

private slots:
    void initTestCase();
    void cleanup();
    void followsTheScript_data();
    void followsTheScript();
    void onlyPrivilegedCallersRequest();

private:
    bool startOfono(bool withModem);
    void createAgent();
    void perform(const QString &step);
    bool setOfonoProperty(const QString &path, const QString &interface, const QString &name, const QVariant &value);
    void settleOfono();

    QString m_qmlDirectory;
    std::unique_ptr<DBusMock> m_ofono;
    QSharedPointer<QOfonoExtModemManager> m_modems;
    int m_modemCount = 0;
    QStringList m_modemPaths;
    std::unique_ptr<PinQueryAgent> m_agent;
    std::unique_ptr<QSignalSpy> m_shown;
    QList<bool> m_requiredNotified; // simPinRequired as each of its notify signals announced it
    QStringList m_canceled; // requestCanceled as a second bus connection saw it
    std::unique_ptr<MessageCapture> m_messages; // per case: QtTest installs its own handler first
};

void tst_PinQueryAgent::initTestCase()
{
    // A directory of our own for the warning document, so that one case can break it.
    m_qmlDirectory = TestEnvironment::makeScratchDirectory("qml");
    QVERIFY(QDir().mkpath(m_qmlDirectory + "/sim"));
    QmlPath::append(m_qmlDirectory);

    QDBusConnection watcher = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "watcher");
    QVERIFY(watcher.isConnected());
    QVERIFY(watcher.connect("com.korvo.PinQuery", "/com/korvo/PinQuery", "com.korvo.PinQuery", "requestCanceled",
                            this, SLOT(handleCanceled(QString))));
}

void tst_PinQueryAgent::cleanup()
{
    m_shown.reset();
    m_agent.reset();
    m_modems.reset();
    m_ofono.reset();
    m_requiredNotified.clear();
    m_canceled.clear();
    MGConfItem(RebootOnInsertKey).unset();
    QTest::qWait(100); // let the agent's name go before the next one registers it
}

bool tst_PinQueryAgent::startOfono(bool withModem)
{
    m_modemCount = withModem ? 1 : 0;
    m_modemPaths = withModem ? QStringList { "/ril_0" } : QStringList();
    m_ofono.reset(new DBusMock(DBusMock::SystemBus));
    return m_ofono->startTemplate(TestEnvironment::harnessDirectory() + "/ofono_modems.py",
                                  withModem ? QString() : QStringLiteral("{\"no_modem\": true}"));
}

bool tst_PinQueryAgent::setOfonoProperty(const QString &path, const QString &interface, const QString &name,
                                         const QVariant &value)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_ofono->service(), path, interface, "SetProperty");
    call.setArguments({ name, QVariant::fromValue(QDBusVariant(value)) });
    return m_ofono->connection().call(call).type() == QDBusMessage::ReplyMessage;
}

// libqofono reads an object's properties again when some of them change, and may apply such a
// reply after a change signal that came later, undoing that change. So the stand-in changes only
// once every read is in: the call log's round trip on the connection libqofono uses brings in the
// replies to all earlier calls, and applying them must ask for no further read.
void tst_PinQueryAgent::settleOfono()
{
    qsizetype previous = -1;
    for (int round = 0; round < 100; ++round) {
        qsizetype calls = 0;
        for (const QString &path : qAsConst(m_modemPaths))
            calls += m_ofono->calls(path).size();
        QCoreApplication::processEvents();
        if (calls == previous)
            return;
        previous = calls;
    }
    QFAIL("libqofono kept reading the stand-in's properties");
}

void tst_PinQueryAgent::createAgent()
{
    // The home process's modem manager has read every modem before QML first uses the agent;
    // while it is still reading, its first list of enabled modems would hold only some of them.
    m_modems = QOfonoExtModemManager::instance();
    QTRY_VERIFY_WITH_TIMEOUT(m_modems->ready() && m_modems->enabledModems().size() == m_modemCount, 10000);
    m_agent.reset(new PinQueryAgent);
    m_shown.reset(new QSignalSpy(m_agent.get(), &PinQueryAgent::showSimPinInput));
    connect(m_agent.get(), &PinQueryAgent::simPinRequiredChanged, this,
            [this] { m_requiredNotified.append(m_agent->simPinRequired()); });
    QTRY_VERIFY_WITH_TIMEOUT(m_agent->modemStatus() != PinQueryAgent::ModemUndefined, 10000);
    // The agent's own SIM managers read oFono after the modem manager did. Until its first
    // evaluation settles, no query cycle has ended and a SIM inserted or removed meanwhile shows
    // no warning: a script that changes the SIMs must wait for that, as a SIM change that comes
    // seconds after start-up does.
    QTRY_VERIFY_WITH_TIMEOUT(m_agent->simStatus() != PinQueryAgent::SimUndefined, 10000);
}

// One step of a script. oFono: "add M", "remove M", "pin M TYPE" (none, pin, puk), "present M BOOL",
// "power M BOOL", "name M TEXT", "imsi M TEXT" (before "create"; after it, an expectation). Agent: "create", "enabled BOOL", "complete",
// "skip BOOL" (what skipSimPin() returns), "request [PATH]" (gdbus as root), "warning-done BOOL"
// (the warning document emits done() with that value of "restarting"). Expectations:
// "required PATH", "not-required" (and so announced), "shown N", "canceled PATH,PATH",
// "kind pin|puk", "sim-name TEXT", "no-modem", "window BOOL", "imsi M TEXT", "warned".
void tst_PinQueryAgent::perform(const QString &step)
{
    const QStringList words = step.split(' ');
    const QString &action = words.at(0);
    const QString argument = words.value(1);
    const QString modem = '/' + argument;
    const QString value = words.mid(2).join(' ');

    if (QStringList { "add", "remove", "pin", "present", "power", "name" }.contains(action) && m_agent)
        settleOfono();

    if (action == "add") {
        QCOMPARE(m_ofono->mockCall("/", "AddModem", { argument, QVariantMap() }).type(), QDBusMessage::ReplyMessage);
        ++m_modemCount;
        m_modemPaths.append(modem);
    } else if (action == "remove") {
        QCOMPARE(m_ofono->mockCall("/", "RemoveModem", { argument }).type(), QDBusMessage::ReplyMessage);
        m_modemPaths.removeAll(modem);
    } else if (action == "pin") {
        QVERIFY(setOfonoProperty(modem, SimInterface, "PinRequired", value));
    } else if (action == "present") {
        QVERIFY(setOfonoProperty(modem, SimInterface, "Present", value == "true"));
    } else if (action == "power") {
        const bool powered = value == "true";
        QVERIFY(setOfonoProperty(modem, ModemInterface, "Powered", powered));
        QVERIFY(setOfonoProperty(modem, ModemInterface, "Interfaces", powered ? PoweredInterfaces : QStringList()));
    } else if (action == "name") {
        QCOMPARE(m_ofono->mockCall(modem, "AddProperty", { SimInterface, "ServiceProviderName",
                                                           QVariant::fromValue(QDBusVariant(QString())) })
                     .type(),
                 QDBusMessage::ReplyMessage);
        QVERIFY(setOfonoProperty(modem, SimInterface, "ServiceProviderName", value));
    } else if (action == "imsi" && !m_agent) {
        QVERIFY(setOfonoProperty(modem, SimInterface, "SubscriberIdentity", value));
    } else if (action == "create") {
        createAgent();
    } else if (action == "enabled") {
        m_agent->setEnabled(argument == "true");
    } else if (action == "complete") {
        m_agent->setSimPinCompleted(true);
    } else if (action == "skip") {
        QCOMPARE(m_agent->skipSimPin(), argument == "true");
    } else if (action == "request") {
        QByteArray output;
        QCOMPARE(TestEnvironment::run(requestCommand(argument.isEmpty() ? QStringList() : QStringList { argument }),
                                      &output),
                 0);
    } else if (action == "warning-done") {
        QVERIFY(m_agent->isWindowVisible());
        HomeWindow *window = visibleWindow();
        QVERIFY(window && window->rootObject());
        QCOMPARE(window->title(), QString("SimReboot"));
        QCOMPARE(window->category(), QString("dialog"));
        QCOMPARE(window->rootObject()->property("warningType").toInt(), int(PinQueryAgent::InsertionWarning));
        QVERIFY(window->rootObject()->property("shouldBeVisible").toBool());
        window->rootObject()->setProperty("restarting", argument == "true");
        QVERIFY(QMetaObject::invokeMethod(window->rootObject(), "done"));
    } else if (action == "required") {
        QTRY_VERIFY_WITH_TIMEOUT(m_agent->simPinRequired() && m_agent->modemPath() == argument, 10000);
        QCOMPARE(m_agent->simStatus(), PinQueryAgent::SimReady);
    } else if (action == "not-required") {
        QTRY_VERIFY_WITH_TIMEOUT(!m_agent->simPinRequired() && !m_requiredNotified.isEmpty()
                                     && !m_requiredNotified.constLast(),
                                 10000);
        QVERIFY(m_agent->simPinCompleted());
    } else if (action == "shown") {
        QTRY_COMPARE_WITH_TIMEOUT(m_shown->count(), argument.toInt(), 10000);
        QTest::qWait(300); // and no second request follows
        QCOMPARE(m_shown->count(), argument.toInt());
    } else if (action == "canceled") {
        QTRY_COMPARE_WITH_TIMEOUT(m_canceled, argument.split(','), 10000);
    } else if (action == "kind") {
        QCOMPARE(m_agent->simPinType(), argument);
    } else if (action == "sim-name") {
        QTRY_COMPARE_WITH_TIMEOUT(m_agent->simName(), words.mid(1).join(' '), 10000);
    } else if (action == "no-modem") {
        QTRY_COMPARE_WITH_TIMEOUT(m_agent->modemStatus(), PinQueryAgent::NoModem, 10000);
        QCOMPARE(m_agent->simStatus(), PinQueryAgent::NoSim);
    } else if (action == "window") {
        QTRY_COMPARE_WITH_TIMEOUT(m_agent->isWindowVisible(), argument == "true", 10000);
    } else if (action == "imsi") {
        QTRY_COMPARE_WITH_TIMEOUT(MGConfItem(LastIdentitiesKey + modem).value().toString(), value, 10000);
        QVERIFY(!MGConfItem(SubscriberIdentityKey).value().isValid());
        QVERIFY(!m_messages->contains(value));
    } else if (action == "warned") {
        QTRY_VERIFY_WITH_TIMEOUT(m_messages->contains("Errors while loading SimReboot.qml:"), 10000);
        QVERIFY(!m_agent->isWindowVisible());
    } else {
        QFAIL(qPrintable("unknown step " + step));
    }
}

void tst_PinQueryAgent::followsTheScript_data()
{
    QTest::addColumn<bool>("withModem"); // the template's modem ril_0
    QTest::addColumn<QString>("document"); // "reference" or "broken"
    QTest::addColumn<bool>("rebootOnInsert");
    QTest::addColumn<QStringList>("script");

    QTest::newRow("two SIMs need a PIN: the lower path first, then skipped one by one")
        << true << "reference" << false
        << QStringList { "add ril_1", "pin ril_0 pin", "pin ril_1 pin", "create", "required /ril_0", "shown 0",
                         "enabled true", "shown 1", "skip false", "canceled /ril_0", "required /ril_1", "shown 2",
                         "skip true", "canceled /ril_0,/ril_1", "not-required" };
    QTest::newRow("a request while a cycle is open does nothing; one with a path limits the cycle")
        << true << "reference" << false
        << QStringList { "add ril_1", "pin ril_0 pin", "pin ril_1 pin", "create", "enabled true",
                         "required /ril_0", "shown 1", "request", "shown 1", "complete", "request /ril_1",
                         "required /ril_1", "shown 2", "skip true", "canceled /ril_1" };
    QTest::newRow("a request without a path asks again for the published SIM")
        << true << "reference" << false
        << QStringList { "pin ril_0 pin", "create", "enabled true", "shown 1", "complete", "request",
                         "required /ril_0", "shown 2" };
    QTest::newRow("a PUK is asked for like a PIN, with the SIM's name")
        << true << "reference" << false
        << QStringList { "name ril_0 Korvo Mobile", "pin ril_0 puk", "create", "enabled true", "required /ril_0",
                         "shown 1", "kind puk", "sim-name Korvo Mobile" };
    QTest::newRow("published while disabled, shown once enabled")
        << true << "reference" << false
        << QStringList { "pin ril_0 pin", "create", "required /ril_0", "kind pin", "shown 0", "enabled true",
                         "shown 1" };
    QTest::newRow("no modem at all") << false << "reference" << false << QStringList { "create", "no-modem" };
    QTest::newRow("the subscriber identity is stored per modem, the current one unset")
        << true << "reference" << false << QStringList { "imsi ril_0 310150000012345", "create", "imsi ril_0 310150000012345" };
    QTest::newRow("a request for a modem without a PIN does not hold later requests of other modems")
        << true << "reference" << false
        << QStringList { "add ril_1", "create", "enabled true", "request /ril_0", "shown 0", "pin ril_1 pin",
                         "required /ril_1", "shown 1" };
    QTest::newRow("a newly enabled modem without a PIN does not hold later requests of other modems")
        << true << "reference" << false
        << QStringList { "add ril_1", "create", "enabled true", "power ril_1 false", "power ril_1 true",
                         "shown 0", "pin ril_0 pin", "required /ril_0", "shown 1" };
    QTest::newRow("a published modem that goes is announced at once")
        << true << "reference" << false
        << QStringList { "add ril_1", "pin ril_1 pin", "create", "enabled true", "required /ril_1", "shown 1",
                         "remove ril_1", "not-required" };
    QTest::newRow("the warning closed without a restart shows the PIN query that waited")
        << true << "reference" << true
        << QStringList { "create", "enabled true", "present ril_0 false", "present ril_0 true", "window true",
                         "pin ril_0 pin", "required /ril_0", "shown 0", "warning-done false", "window false",
                         "shown 1" };
    QTest::newRow("the warning closed for a restart shows nothing more")
        << true << "reference" << true
        << QStringList { "create", "enabled true", "present ril_0 false", "present ril_0 true", "window true",
                         "pin ril_0 pin", "required /ril_0", "warning-done true", "window false", "shown 0" };
    QTest::newRow("a broken warning document is reported and nothing is shown")
        << true << "broken" << true
        << QStringList { "create", "enabled true", "present ril_0 false", "present ril_0 true", "warned" };
}

void tst_PinQueryAgent::followsTheScript()
{
    QFETCH(bool, withModem);
    QFETCH(QString, document);
    QFETCH(bool, rebootOnInsert);
    QFETCH(QStringList, script);

    const QString warningDocument = m_qmlDirectory + "/sim/SimReboot.qml";
    QFile::remove(warningDocument);
    if (document == "broken") {
        QFile broken(warningDocument);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(BrokenDocument);
    } else {
        const QString reference = QString::fromUtf8(qgetenv("QUILLET_DATA_DIR"))
            + "/quillet-korvo-home-qt5/sim/SimReboot.qml";
        QVERIFY(QFile::copy(reference, warningDocument));
    }
    HomeWindow::sharedEngine()->clearComponentCache();

    MGConfItem(RebootOnInsertKey).set(rebootOnInsert);
    MGConfItem(SubscriberIdentityKey).set(QStringLiteral("left from before"));
    m_messages.reset(); // the one capture at a time goes before the next one starts
    m_messages.reset(new MessageCapture);
    QVERIFY(startOfono(withModem));

    for (const QString &step : qAsConst(script)) {
        perform(step);
        if (QTest::currentTestFailed()) {
            qWarning("at step \"%s\"", qPrintable(step));
            return;
        }
    }
}

void tst_PinQueryAgent::onlyPrivilegedCallersRequest()
{
    QVERIFY(startOfono(true));
    perform("pin ril_0 pin");
    perform("create");
    perform("enabled true");
    perform("shown 1");
    perform("complete");

    QByteArray introspection;
    QCOMPARE(TestEnvironment::run({ "gdbus", "introspect", "--session", "--dest", "com.korvo.PinQuery",
                                    "--object-path", "/com/korvo/PinQuery" },
                                  &introspection),
             0);
    const int start = introspection.indexOf("interface com.korvo.PinQuery");
    QVERIFY(start >= 0);
    const QByteArray ours = introspection.mid(start, introspection.indexOf("};", start) - start);
    QCOMPARE(ours.count("requestSimPin("), 2);
    QCOMPARE(ours.count("requestCanceled("), 1);
    QCOMPARE(ours.count(");"), 3);

    for (const QStringList &arguments : { QStringList(), QStringList { "/ril_0" } }) {
        QByteArray output;
        QVERIFY2(TestEnvironment::run(TestEnvironment::asNobody(requestCommand(arguments)), &output) != 0,
                 output.constData());
        QVERIFY2(output.contains("org.freedesktop.DBus.Error.AccessDenied"), output.constData());
        QVERIFY2(QRegularExpression("PID [1-9][0-9]* is not in privileged group").match(QString::fromUtf8(output)).hasMatch(),
                 output.constData());
    }
    QTest::qWait(300);
    QCOMPARE(m_shown->count(), 1);
    QVERIFY(m_agent->simPinCompleted());

    perform("request");
    perform("shown 2");
    QVERIFY(!m_agent->simPinCompleted());
}

QTEST_MAIN(tst_PinQueryAgent)

#include "tst_pinqueryagent.moc"
