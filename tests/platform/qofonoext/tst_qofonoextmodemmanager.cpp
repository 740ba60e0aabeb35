/*
 * Tests QOfonoExtModemManager against a mock oFono on the system bus driven by DBusMock. Each row
 * performs setup steps before the manager is created and further steps once it is ready. Those
 * later steps wait until this test's own QOfonoModem, QOfonoSimManager or QOfonoManager objects
 * have seen the change, so the manager sharing those objects has too. Then the row compares
 * available modems, SIM presence and the recorded signals with its columns. A second test checks
 * the error count and ModemError signals of a vendor interface, including values the manager must
 * refuse.
 */
#include "dbusmock.h"
#include "qofonoextmodemmanager.h"
#include "testenvironment.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <QtTest>

#include <qofonomanager.h>
#include <qofonomodem.h>
#include <qofonosimmanager.h>

namespace {

const QString ModemInterface = QStringLiteral("org.ofono.Modem");
const QString SimInterface = QStringLiteral("org.ofono.SimManager");
// What the stock mock modem offers while it is powered.
const QStringList PoweredInterfaces = {
    QStringLiteral("org.ofono.CallVolume"),          QStringLiteral("org.ofono.VoiceCallManager"),
    QStringLiteral("org.ofono.NetworkRegistration"), SimInterface,
    QStringLiteral("org.ofono.ConnectionManager"),
};

// "ril_0" gives the object path "/ril_0".
QString pathOf(const QString &modem)
{
    return QLatin1Char('/') + modem;
}

} // namespace

class tst_QOfonoExtModemManager : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void signalsFollowModemsAndSims_data();
    void signalsFollowModemsAndSims();
    void modemErrorsComeFromTheInterface_data();
    void modemErrorsComeFromTheInterface();

private:
    bool perform(const QString &step, bool awaitManager);
    bool setOfonoProperty(const QString &modem, const QString &interface, const QString &name, const QVariant &value);
    bool simPresenceSeen(const QString &modem, bool present);

    // Created anew by each row and dropped in cleanup after the manager and the SIM views.
    std::unique_ptr<DBusMock> m_ofono;
    QSharedPointer<QOfonoExtModemManager> m_manager;
    QList<QSharedPointer<QOfonoSimManager>> m_sims; // our own view of oFono, to know when it was read
};

void tst_QOfonoExtModemManager::cleanup()
{
    m_sims.clear();
    m_manager.reset();
    m_ofono.reset();
}

bool tst_QOfonoExtModemManager::setOfonoProperty(const QString &modem, const QString &interface,
                                                 const QString &name, const QVariant &value)
{
    // Calls SetProperty on the modem's interface, with the value wrapped in QDBusVariant for the
    // variant argument. Returns true only on a normal reply, not on an error.
    QDBusMessage call = QDBusMessage::createMethodCall(m_ofono->service(), pathOf(modem), interface,
                                                       QStringLiteral("SetProperty"));
    call.setArguments({ name, QVariant::fromValue(QDBusVariant(value)) });
    return m_ofono->connection().call(call).type() == QDBusMessage::ReplyMessage;
}

bool tst_QOfonoExtModemManager::simPresenceSeen(const QString &modem, bool present)
{
    // Each call adds another SIM manager to m_sims, which keeps it alive until cleanup.
    QSharedPointer<QOfonoSimManager> sim(new QOfonoSimManager);
    sim->setModemPath(pathOf(modem));
    m_sims.append(sim);
    // qWaitFor runs the event loop while polling. It returns false if the SIM state has not been
    // read as expected within 10 s.
    return QTest::qWaitFor([&] { return sim->isValid() && sim->present() == present; }, 10000);
}

// Performs one step on the mock oFono ("add NAME", "add-hfp NAME", "remove NAME", "sim-out NAME",
// "sim-in NAME", "power-off NAME", "power-on NAME"); with `awaitManager`, waits until the oFono
// objects the manager shares with us have seen it.
bool tst_QOfonoExtModemManager::perform(const QString &step, bool awaitManager)
{
    // "sim-out ril_1" splits into action "sim-out" and modem "ril_1". Every step must name a modem
    // after one blank.
    const QStringList words = step.split(QLatin1Char(' '));
    const QString &action = words.at(0);
    const QString &modem = words.at(1);
    const QString path = pathOf(modem);

    if (action == QLatin1String("add") || action == QLatin1String("add-hfp")) {
        // "add" passes an empty property map to AddModem, and "add-hfp" asks AddModemOfType for an
        // hfp modem.
        const QDBusMessage reply = action == QLatin1String("add")
            ? m_ofono->mockCall(QStringLiteral("/"), QStringLiteral("AddModem"), { modem, QVariantMap() })
            : m_ofono->mockCall(QStringLiteral("/"), QStringLiteral("AddModemOfType"), { modem, QStringLiteral("hfp") });
        if (reply.type() != QDBusMessage::ReplyMessage)
            return false;
        // Steps before the manager exists do not wait for anything.
        if (!awaitManager)
            return true;
        const QSharedPointer<QOfonoModem> ofonoModem = QOfonoModem::instance(path);
        // An added modem counts as seen once it is valid and its SIM reads as present, as the
        // template's modems come with one.
        return QTest::qWaitFor([&] { return ofonoModem->isValid(); }, 10000) && simPresenceSeen(modem, true);
    }
    if (action == QLatin1String("remove")) {
        if (m_ofono->mockCall(QStringLiteral("/"), QStringLiteral("RemoveModem"), { modem }).type()
            != QDBusMessage::ReplyMessage)
            return false;
        const QSharedPointer<QOfonoManager> ofono = QOfonoManager::instance();
        // A removal counts as seen once oFono's modem list no longer holds the path.
        return !awaitManager || QTest::qWaitFor([&] { return !ofono->modems().contains(path); }, 10000);
    }
    if (action == QLatin1String("sim-out") || action == QLatin1String("sim-in")) {
        const bool present = action == QLatin1String("sim-in");
        return setOfonoProperty(modem, SimInterface, QStringLiteral("Present"), present)
            && (!awaitManager || simPresenceSeen(modem, present));
    }
    if (action == QLatin1String("power-off") || action == QLatin1String("power-on")) {
        // oFono takes a modem's interfaces, the SIM manager among them, away while it is off.
        const bool powered = action == QLatin1String("power-on");
        // Powering off clears the interface list, and powering on restores PoweredInterfaces.
        const QStringList interfaces = powered ? PoweredInterfaces : QStringList();
        if (!setOfonoProperty(modem, ModemInterface, QStringLiteral("Powered"), powered)
            || !setOfonoProperty(modem, ModemInterface, QStringLiteral("Interfaces"), interfaces))
            return false;
        if (!awaitManager)
            return true;
        const QSharedPointer<QOfonoModem> ofonoModem = QOfonoModem::instance(path);
        return QTest::qWaitFor([&] { return ofonoModem->powered() == powered && ofonoModem->interfaces() == interfaces; },
                               10000)
            && (!powered || simPresenceSeen(modem, true));
    }
    // An unknown step makes the row fail.
    qWarning("unknown step %s", qPrintable(step));
    return false;
}

void tst_QOfonoExtModemManager::signalsFollowModemsAndSims_data()
{
    QTest::addColumn<QStringList>("before"); // steps before the manager starts
    QTest::addColumn<QStringList>("steps"); // steps once it is ready
    // For example, "1=false" is presentSimChanged(1, false).
    QTest::addColumn<QStringList>("simChanges"); // presentSimChanged as "index=present"
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QList<bool>>("presentSims");
    QTest::addColumn<int>("presentSimCount");
    QTest::addColumn<QList<bool>>("readyChanges");

    const QStringList twoModems { "add ril_0", "add ril_1" };
    const QStringList both { "/ril_0", "/ril_1" };

    // SIM states set up before the manager starts are read as its initial state, so no
    // presentSimChanged is expected.
    QTest::newRow("start-up") << (twoModems + QStringList { "sim-out ril_1" }) << QStringList() << QStringList()
                              << both << QList<bool> { true, false } << 1 << QList<bool> { true };
    QTest::newRow("SIM taken out") << twoModems << QStringList { "sim-out ril_1" } << QStringList { "1=false" }
                                   << both << QList<bool> { true, false } << 1 << QList<bool> { true };
    QTest::newRow("SIM put in") << (twoModems + QStringList { "sim-out ril_0" }) << QStringList { "sim-in ril_0" }
                                << QStringList { "0=true" } << both << QList<bool> { true, true } << 2
                                << QList<bool> { true };
    QTest::newRow("out and in again") << twoModems << QStringList { "sim-out ril_0", "sim-in ril_0" }
                                      << QStringList { "0=false", "0=true" } << both << QList<bool> { true, true } << 2
                                      << QList<bool> { true };
    // After ril_0 is removed, ril_1 is the only modem left and moves to index 0. Its SIM keeps the
    // count at 1, and no change signal is expected.
    QTest::newRow("modem removed, the next one moves up")
        << (twoModems + QStringList { "sim-out ril_0" }) << QStringList { "remove ril_0" } << QStringList()
        << QStringList { "/ril_1" } << QList<bool> { true } << 1 << QList<bool> { true };
    QTest::newRow("modem with a SIM added") << QStringList { "add ril_0" } << QStringList { "add ril_1" }
                                            << QStringList() << both << QList<bool> { true, true } << 2
                                            << QList<bool> { true };
    // While ril_1 is off, its SIM counts as absent, yet the row expects no presentSimChanged.
    QTest::newRow("power off drops the SIM manager") << twoModems << QStringList { "power-off ril_1" }
                                                     << QStringList() << both << QList<bool> { true, false } << 1
                                                     << QList<bool> { true };
    QTest::newRow("power off and on") << twoModems << QStringList { "power-off ril_1", "power-on ril_1" }
                                      << QStringList() << both << QList<bool> { true, true } << 2
                                      << QList<bool> { true };
    // Hands-free modems are left out of the available modems in every row.
    QTest::newRow("hands-free modem at start-up")
        << QStringList { "add ril_0", "add-hfp hfp_0" } << QStringList() << QStringList()
        << QStringList { "/ril_0" } << QList<bool> { true } << 1 << QList<bool> { true };
    QTest::newRow("hands-free modem connects") << QStringList { "add ril_0" } << QStringList { "add-hfp hfp_0" }
                                               << QStringList() << QStringList { "/ril_0" } << QList<bool> { true }
                                               << 1 << QList<bool> { true };
    // With only a hands-free modem there are no modems and no SIMs, yet ready still turns true
    // once.
    QTest::newRow("only a hands-free modem") << QStringList { "add-hfp hfp_0" } << QStringList() << QStringList()
                                             << QStringList() << QList<bool>() << 0 << QList<bool> { true };
}

void tst_QOfonoExtModemManager::signalsFollowModemsAndSims()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, steps);

    m_ofono.reset(new DBusMock(DBusMock::SystemBus));
    // The no_modem option makes the steps the only source of modems.
    QVERIFY(m_ofono->startTemplate(TestEnvironment::harnessDirectory() + QStringLiteral("/ofono_modems.py"),
                                   QStringLiteral("{\"no_modem\": true}")));
    for (const QString &step : qAsConst(before))
        QVERIFY2(perform(step, false), qPrintable(step));

    // The manager is created after the setup steps, and the spies are attached before it is ready,
    // so its readyChanged is caught.
    m_manager = QOfonoExtModemManager::instance();
    QSignalSpy simChanged(m_manager.data(), &QOfonoExtModemManager::presentSimChanged);
    QSignalSpy readyChanged(m_manager.data(), &QOfonoExtModemManager::readyChanged);
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->ready(), 10000);
    for (const QString &step : qAsConst(steps))
        QVERIFY2(perform(step, true), qPrintable(step));

    QStringList simChanges;
    // Each spy entry holds one signal's arguments: the index and whether a SIM is present.
    for (const QList<QVariant> &change : qAsConst(simChanged))
        simChanges.append(QStringLiteral("%1=%2").arg(change.at(0).toInt()).arg(change.at(1).toBool() ? "true" : "false"));
    QList<bool> readyChanges;
    for (const QList<QVariant> &change : qAsConst(readyChanged))
        readyChanges.append(change.at(0).toBool());

    QTEST(m_manager->availableModems(), "available");
    QTEST(m_manager->presentSims(), "presentSims");
    QTEST(m_manager->presentSimCount(), "presentSimCount");
    QTEST(simChanges, "simChanges");
    QTEST(readyChanges, "readyChanges");
}

void tst_QOfonoExtModemManager::modemErrorsComeFromTheInterface_data()
{
    QTest::addColumn<bool>("offered"); // the mock oFono offers the modem-error interface
    QTest::addColumn<QVariant>("update"); // a later ErrorCount value
    QTest::addColumn<int>("count"); // errorCount() once the update is through
    QTest::addColumn<QString>("error"); // the error text of a ModemError signal
    QTest::addColumn<bool>("reported");

    QTest::newRow("without the interface the count is 0") << false << QVariant() << 0 << "failure" << true;
    QTest::newRow("a new count, and an error") << true << QVariant(7u) << 7 << "failure" << true;
    // 4294967295 does not fit in int, so the count stays at its initial 3.
    QTest::newRow("a count beyond int is refused") << true << QVariant(4294967295u) << 3 << "failure" << true;
    QTest::newRow("a negative count is refused") << true << QVariant(-1) << 3 << "failure" << true;
    QTest::newRow("a count that is no number is refused") << true << QVariant("many") << 3 << "failure" << true;
    // The 2000-character text is not reported, while the count still updates to 4.
    QTest::newRow("an overlong error text is dropped") << true << QVariant(4u) << 4 << QString(2000, 'x') << false;
}

void tst_QOfonoExtModemManager::modemErrorsComeFromTheInterface()
{
    QFETCH(bool, offered);
    QFETCH(QVariant, update);
    QFETCH(QString, error);
    const QString errors = QStringLiteral("org.velmoraos.ofono.ModemErrors");

    m_ofono.reset(new DBusMock(DBusMock::SystemBus));
    // This test uses the stock ofono template, unlike the modem rows.
    QVERIFY(m_ofono->startTemplate(QStringLiteral("ofono")));
    if (offered) {
        // Adds the vendor interface to the root object with ErrorCount 3, which the manager must
        // read once it is valid.
        QCOMPARE(m_ofono->mockCall(QStringLiteral("/"), QStringLiteral("AddProperty"),
                                   { errors, QStringLiteral("ErrorCount"), QVariant::fromValue(QDBusVariant(3u)) })
                     .type(),
                 QDBusMessage::ReplyMessage);
    }
    m_manager = QOfonoExtModemManager::instance();
    QSignalSpy reported(m_manager.data(), &QOfonoExtModemManager::modemError);
    QTRY_VERIFY_WITH_TIMEOUT(m_manager->valid(), 10000);
    // Without the interface, errorCount() is 0.
    QCOMPARE(m_manager->errorCount(), offered ? 3 : 0);

    if (update.isValid()) {
        QDBusMessage set = QDBusMessage::createMethodCall(m_ofono->service(), QStringLiteral("/"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Set"));
        // The update goes through the standard Properties.Set on the root object.
        set.setArguments({ errors, QStringLiteral("ErrorCount"), QVariant::fromValue(QDBusVariant(update)) });
        QCOMPARE(m_ofono->connection().call(set).type(), QDBusMessage::ReplyMessage);
    }
    // Signals of one sender arrive in order: once the error is through, so is the count.
    QVERIFY(m_ofono->emitSignal(QStringLiteral("/"), errors, QStringLiteral("ModemError"), QStringLiteral("sss"),
                                { QStringLiteral("/ril_0"), QStringLiteral("sim"), error }));
    // The "last" error marks the end. Once it is reported, the earlier error and the count update
    // have been handled.
    QVERIFY(m_ofono->emitSignal(QStringLiteral("/"), errors, QStringLiteral("ModemError"), QStringLiteral("sss"),
                                { QStringLiteral("/ril_0"), QStringLiteral("sim"), QStringLiteral("last") }));
    QTRY_VERIFY(!reported.isEmpty() && reported.constLast().at(2) == QStringLiteral("last"));
    QTEST(m_manager->errorCount(), "count");
    // Only both errors make reported true; the overlong-text row expects only "last" to be
    // reported.
    QTEST(reported.count() == 2, "reported");
    if (reported.count() == 2)
        QCOMPARE(reported.constFirst(), (QVariantList { QStringLiteral("/ril_0"), QStringLiteral("sim"), error }));
}

QTEST_GUILESS_MAIN(tst_QOfonoExtModemManager)
#include "tst_qofonoextmodemmanager.moc"
