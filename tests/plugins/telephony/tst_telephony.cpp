/*
 * Runs Telephony against a mocked oFono on the system bus, started from a Python template through
 * DBusMock. It checks when multi-SIM support is reported and how the stored voice SIM usage mode
 * becomes the mode Telephony reports. Tests start oFono with one modem, add a second through the
 * mock's AddModem call and change modem and SIM properties with gdbus. The stored mode is written
 * with dconf and read back through MGConfItem. init clears the stored mode, and cleanup stops
 * oFono and waits until the modem manager notices, so each test starts with no modems.
 */
#include "apptranslator.h"
#include "dbusmock.h"
#include "mgconfitem.h"
#include "qofonoextmodemmanager.h"
#include "quilletpaths.h"
#include "telephony.h"
#include "testenvironment.h"

#include <QSignalSpy>
#include <QtTest>

#include <qofonomodem.h>
#include <qofonosimmanager.h>

namespace {

// The settings key holding the voice SIM usage mode, written through dconf and read through
// MGConfItem.
const QString ModeKey = QStringLiteral("/korvo/ofono/voice_sim_usage_mode");

// The value is GVariant text, so strings need quotes, as in 'ask'; returns true when the dconf
// tool exits with status 0.
bool dconfWrite(const QString &value)
{
    return TestEnvironment::run({ QStringLiteral("dconf"), QStringLiteral("write"), ModeKey, value }) == 0;
}

// Invokes SetProperty on an oFono object through gdbus; the value is GVariant text such as
// <false>, a variant holding a boolean. True on exit status 0.
bool setOfonoProperty(const QString &path, const QString &interface, const QString &name, const QString &value)
{
    return TestEnvironment::run({ QStringLiteral("gdbus"), QStringLiteral("call"), QStringLiteral("--system"),
                                  QStringLiteral("-d"), QStringLiteral("org.ofono"), QStringLiteral("-o"), path,
                                  QStringLiteral("-m"), interface + QStringLiteral(".SetProperty"), name, value })
        == 0;
}

// The signals one Telephony instance emits.
struct TelephonySpies
{
    // The spies connect at construction, so only signals emitted after this point are counted.
    explicit TelephonySpies(Telephony *telephony)
        : mode(telephony, &Telephony::voiceSimUsageModeChanged)
        , promptVoice(telephony, &Telephony::promptForVoiceSimChanged)
        , promptMessage(telephony, &Telephony::promptForMessageSimChanged)
        , multiSim(telephony, &Telephony::multiSimSupportedChanged)
    {
    }
    QSignalSpy mode;
    QSignalSpy promptVoice;
    QSignalSpy promptMessage;
    QSignalSpy multiSim;
};

} // namespace

class tst_Telephony : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void multiSimNeedsAReadyManagerAndTwoModems();
    void askingNeedsTwoEnabledModemsWithSims();
    void handsFreeModemIsNoSecondSim();
    void onlyValidStoredModesCount_data();
    void onlyValidStoredModesCount();
    void setterStoresTheChoice();
    void simDescriptions_data();
    void simDescriptions();

private:
    bool startOfono();
    bool addSecondModem();

    // The modem manager whose readiness and modem lists the helpers and checks wait on.
    QSharedPointer<QOfonoExtModemManager> m_modems;
    // Owns the mock service; resetting it stops oFono, which is how tests make oFono go away.
    std::unique_ptr<DBusMock> m_ofono;
};

// Installs the telephony translation catalogues that simDescriptions expects its SIM texts from.
void tst_Telephony::initTestCase()
{
    AppTranslator::installCatalogues(this, QStringLiteral("velmora_components_telephony"),
                                     Quillet::translationsDirectory());
    m_modems = QOfonoExtModemManager::instance();
}

void tst_Telephony::init()
{
    MGConfItem(ModeKey).unset();
}

// Waiting for the manager to turn invalid keeps the previous test's modems out of the next test.
void tst_Telephony::cleanup()
{
    m_ofono.reset();
    QTRY_VERIFY(!m_modems->valid());
}

// Starts the mock from its template and waits up to 10 s for the manager to be ready. It succeeds
// only if exactly the one modem /ril_0 is then listed.
bool tst_Telephony::startOfono()
{
    m_ofono.reset(new DBusMock(DBusMock::SystemBus));
    if (!m_ofono->startTemplate(TestEnvironment::harnessDirectory() + QStringLiteral("/ofono_modems.py")))
        return false;
    return QTest::qWaitFor([this] { return m_modems->ready(); }, 10000)
        && m_modems->availableModems() == QStringList { QStringLiteral("/ril_0") };
}

// Adds modem ril_1 and waits up to 10 s until two SIMs are present. It succeeds only if both
// modems are then enabled.
bool tst_Telephony::addSecondModem()
{
    m_ofono->mockCall(QStringLiteral("/"), QStringLiteral("AddModem"), { QStringLiteral("ril_1"), QVariantMap() });
    return QTest::qWaitFor([this] { return m_modems->ready() && m_modems->presentSimCount() == 2; }, 10000)
        && m_modems->enabledModems().size() == 2;
}

// multiSimSupported stays false with no oFono and with one modem, turns true with two and false
// again once oFono leaves; each flip signals exactly once.
void tst_Telephony::multiSimNeedsAReadyManagerAndTwoModems()
{
    Telephony telephony;
    TelephonySpies spies(&telephony);
    QVERIFY(!telephony.multiSimSupported()); // no oFono yet

    QVERIFY(startOfono());
    QVERIFY(!telephony.multiSimSupported());
    QCOMPARE(spies.multiSim.count(), 0);

    QVERIFY(addSecondModem());
    QTRY_VERIFY(telephony.multiSimSupported());
    QCOMPARE(spies.multiSim.count(), 1);

    m_ofono.reset(); // oFono goes away
    QTRY_VERIFY(!telephony.multiSimSupported());
    QCOMPARE(spies.multiSim.count(), 2);
}

// With stored mode 0, always ask, the reported mode becomes AlwaysAskSim only while two modems are
// enabled and both have a present SIM.
void tst_Telephony::askingNeedsTwoEnabledModemsWithSims()
{
    QVERIFY(startOfono());
    QVERIFY(dconfWrite(QStringLiteral("0")));
    Telephony first;
    Telephony second; // as from a second QML engine: each reports its own changes
    TelephonySpies firstSpies(&first);
    TelephonySpies secondSpies(&second);

    // One SIM: always the active SIM, whatever is stored.
    QCOMPARE(first.voiceSimUsageMode(), Telephony::ActiveSim);
    QVERIFY(!first.promptForVoiceSim());

    QVERIFY(addSecondModem());
    // Each instance has to catch up independently; QTRY waits for the asynchronous oFono updates.
    for (Telephony *telephony : { &first, &second }) {
        QTRY_COMPARE(telephony->voiceSimUsageMode(), Telephony::AlwaysAskSim);
        QVERIFY(telephony->promptForVoiceSim());
        QVERIFY(telephony->promptForMessageSim());
    }
    // Exactly one change each: the mode and both prompt flags flipped once when the second SIM
    // arrived.
    for (TelephonySpies *spies : { &firstSpies, &secondSpies }) {
        QCOMPARE(spies->mode.count(), 1);
        QCOMPARE(spies->promptVoice.count(), 1);
        QCOMPARE(spies->promptMessage.count(), 1);
    }

    // Taking out a SIM leaves nothing to ask.
    QVERIFY(setOfonoProperty(QStringLiteral("/ril_1"), QStringLiteral("org.ofono.SimManager"),
                             QStringLiteral("Present"), QStringLiteral("<false>")));
    QTRY_COMPARE(first.voiceSimUsageMode(), Telephony::ActiveSim);
    QTRY_COMPARE(second.voiceSimUsageMode(), Telephony::ActiveSim);
    // The voice prompt flag has now changed twice: on when the second SIM came and off when it
    // left.
    QCOMPARE(firstSpies.promptVoice.count(), 2);

    QVERIFY(setOfonoProperty(QStringLiteral("/ril_1"), QStringLiteral("org.ofono.SimManager"),
                             QStringLiteral("Present"), QStringLiteral("<true>")));
    QTRY_COMPARE(first.voiceSimUsageMode(), Telephony::AlwaysAskSim);

    // So does powering a modem down.
    QVERIFY(setOfonoProperty(QStringLiteral("/ril_0"), QStringLiteral("org.ofono.Modem"),
                             QStringLiteral("Powered"), QStringLiteral("<false>")));
    QTRY_COMPARE(first.voiceSimUsageMode(), Telephony::ActiveSim);
    // Powering down /ril_0 leaves only /ril_1 enabled, so there is again nothing to ask.
    QCOMPARE(m_modems->enabledModems(), QStringList { QStringLiteral("/ril_1") });
}

// A hands-free modem with a present SIM must not count as a second SIM: no multi-SIM, no mode
// change and no readiness change of the manager.
void tst_Telephony::handsFreeModemIsNoSecondSim()
{
    QVERIFY(startOfono());
    QVERIFY(dconfWrite(QStringLiteral("0")));
    Telephony telephony;
    TelephonySpies spies(&telephony);
    QSignalSpy readyChanged(m_modems.data(), &QOfonoExtModemManager::readyChanged);

    // A phone connected over Bluetooth shows up as a modem of type "hfp", SIM and all.
    QCOMPARE(m_ofono->mockCall(QStringLiteral("/"), QStringLiteral("AddModemOfType"),
                               { QStringLiteral("hfp_0"), QStringLiteral("hfp") })
                 .type(),
             QDBusMessage::ReplyMessage);
    // The hands-free modem and its SIM are watched directly, so the test can wait until oFono has
    // fully published them before checking that Telephony ignored them.
    const QSharedPointer<QOfonoModem> handsFree = QOfonoModem::instance(QStringLiteral("/hfp_0"));
    QOfonoSimManager handsFreeSim;
    handsFreeSim.setModemPath(QStringLiteral("/hfp_0"));
    QTRY_VERIFY(handsFree->isValid() && handsFreeSim.isValid() && handsFreeSim.present());

    QVERIFY(!telephony.multiSimSupported());
    QCOMPARE(telephony.voiceSimUsageMode(), Telephony::ActiveSim);
    QCOMPARE(spies.multiSim.count(), 0);
    QCOMPARE(spies.mode.count(), 0);
    QCOMPARE(readyChanged.count(), 0);
}

// Stored values other than 0 and 1 fall back to ActiveSim; the string 'ask' carries the quotes
// dconf needs.
void tst_Telephony::onlyValidStoredModesCount_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("mode");

    QTest::newRow("always ask") << "0" << int(Telephony::AlwaysAskSim);
    QTest::newRow("active SIM") << "1" << int(Telephony::ActiveSim);
    QTest::newRow("out of range") << "5" << int(Telephony::ActiveSim);
    QTest::newRow("negative") << "-1" << int(Telephony::ActiveSim);
    QTest::newRow("not a number") << "'ask'" << int(Telephony::ActiveSim);
}

void tst_Telephony::onlyValidStoredModesCount()
{
    QFETCH(QString, stored);
    QFETCH(int, mode);

    QVERIFY(startOfono());
    QVERIFY(addSecondModem());
    Telephony telephony;
    // The mode is written after Telephony exists, so the change has to reach the running instance.
    QVERIFY(dconfWrite(stored));
    // Waits for the stored value to read back without the quotes, for example 'ask' as ask and 5
    // as 5, before checking the mode.
    QTRY_COMPARE(MGConfItem(ModeKey).value().toString(), QString(stored).remove(QLatin1Char('\'')));
    QTRY_COMPARE(int(telephony.voiceSimUsageMode()), mode);
}

// The setter updates the reported mode at once, signals, and stores AlwaysAskSim as 0.
void tst_Telephony::setterStoresTheChoice()
{
    QVERIFY(startOfono());
    QVERIFY(addSecondModem());
    Telephony telephony;
    QSignalSpy changed(&telephony, &Telephony::voiceSimUsageModeChanged);

    telephony.setVoiceSimUsageMode(Telephony::AlwaysAskSim);
    QCOMPARE(telephony.voiceSimUsageMode(), Telephony::AlwaysAskSim);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(MGConfItem(ModeKey).value(), QVariant(0));

    telephony.setVoiceSimUsageMode(Telephony::ActiveSim);
    QCOMPARE(telephony.voiceSimUsageMode(), Telephony::ActiveSim);
    QCOMPARE(changed.count(), 2);
}

// Slots count from 1; slot 0 and negative slots give empty texts.
void tst_Telephony::simDescriptions_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("shortText");
    QTest::addColumn<QString>("longText");

    QTest::newRow("slot 0") << 0 << "" << "";
    QTest::newRow("negative slot") << -1 << "" << "";
    QTest::newRow("slot 1") << 1 << "SIM1" << "SIM card 1";
    QTest::newRow("slot 2") << 2 << "SIM2" << "SIM card 2";
}

void tst_Telephony::simDescriptions()
{
    QFETCH(int, slot);
    QFETCH(QString, shortText);
    QFETCH(QString, longText);

    // No oFono runs here, so the texts are expected from the slot number and the installed
    // catalogues alone.
    const Telephony telephony;
    QCOMPARE(telephony.shortSimDescription(slot), shortText);
    QCOMPARE(telephony.longSimDescription(slot), longText);
}

QTEST_GUILESS_MAIN(tst_Telephony)
#include "tst_telephony.moc"
