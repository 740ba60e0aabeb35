/*
 * Tests KorvoTimezone, which wraps a TimeZoneInfo from the zone table and gives its offsets as
 * text, localised area, city and country names, and the offset in force now. It also tests
 * KorvoCountry and the per-code country list. Translated texts come from catalogues installed for
 * one test's scope through Catalogue; without one, the message ids come back unchanged. systemZone
 * looks zones up in the system table and aborts the run if one is missing. One test runs
 * current-offset lookups on several threads while the main thread reads local time, checking that
 * TZ and the local offset never change meanwhile.
 */
#include "korvocountry.h"
#include "korvotimezone.h"
#include "testenvironment.h"

#include <QtTest>

#include <atomic>
#include <ctime>
#include <thread>
#include <vector>

namespace {

// Message types caught by recordMessage while it is the installed handler; cleared before each
// use.
QList<QtMsgType> recordedMessages;

void recordMessage(QtMsgType type, const QMessageLogContext &, const QString &)
{
    recordedMessages.append(type);
}

// Installs a catalogue for the life of the object.
class Catalogue
{
public:
    // Aborts the whole run with qFatal if the catalogue cannot be loaded, since the expected texts
    // all come from it; it is installed only after loading.
    Catalogue(const QString &name, const QString &directory)
    {
        if (!m_translator.load(name, directory))
            qFatal("cannot load the catalogue %s from %s", qPrintable(name), qPrintable(directory));
        QCoreApplication::installTranslator(&m_translator);
    }
    // Removing the translator on destruction keeps a catalogue from carrying over into later test
    // functions.
    ~Catalogue() { QCoreApplication::removeTranslator(&m_translator); }

private:
    QTranslator m_translator;
};

// The catalogues the build ships, under the build directory named by the environment.
QString shippedCatalogueDirectory()
{
    return qEnvironmentVariable("QUILLET_BUILD_DIR") + QStringLiteral("/share/translations");
}

// A zone of the system's table by name.
KorvoTimezone systemZone(const QByteArray &name)
{
    const QList<TimeZoneInfo> zones = TimeZoneInfo::systemTimeZones();
    for (const TimeZoneInfo &zone : zones) {
        if (zone.name() == name)
            return KorvoTimezone(zone);
    }
    // qFatal ends the process; the return only gives every path of the function a value.
    qFatal("no zone %s in the system table", name.constData());
    return KorvoTimezone();
}

} // namespace

class tst_KorvoTimezone : public QObject
{
    Q_OBJECT

private slots:
    void offsetString_data();
    void offsetString();
    void displaysFillTheShippedCatalogue();
    void displaysWithoutCatalogueAreTheIdsWithoutWarnings();
    void localisedNames_data();
    void localisedNames();
    void currentOffsetIsTheOffsetInForceNow_data();
    void currentOffsetIsTheOffsetInForceNow();
    void currentOffsetLeavesTheProcessTimeZoneAlone();
    void countryNameParts_data();
    void countryNameParts();
    void countryNamesHoldOneEntryPerCode();
};

// Offsets are in seconds east of UTC; the hour has no leading zero and the minutes always two
// digits. For example 19800 s is 5 h 30 min, giving +5:30, and -1500 s is 25 min west, giving
// -0:25 with the sign kept although the hour is zero.
void tst_KorvoTimezone::offsetString_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0 << "+0:00";
    QTest::newRow("one hour") << 3600 << "+1:00";
    QTest::newRow("five and a half hours") << 19800 << "+5:30";
    QTest::newRow("minus three and a half hours") << -12600 << "-3:30";
    QTest::newRow("twelve hours 45") << 45900 << "+12:45";
    QTest::newRow("minus ten hours") << -36000 << "-10:00";
    QTest::newRow("minutes below ten") << 20700 << "+5:45";
    QTest::newRow("minus 25 minutes") << -1500 << "-0:25";
}

void tst_KorvoTimezone::offsetString()
{
    QFETCH(int, seconds);
    QTEST(KorvoTimezone::offsetString(seconds), "text");
}

// With the shipped catalogue each display prefixes UTC to offsetString's text. A zone without DST
// shows a single offset even in offsetWithDstDisplay.
void tst_KorvoTimezone::displaysFillTheShippedCatalogue()
{
    Catalogue shipped(QStringLiteral("velmora_components_timezone_qt5_eng_en"), shippedCatalogueDirectory());

    QCOMPARE(KorvoTimezone::offsetDisplay(19800), QStringLiteral("UTC+5:30"));

    const KorvoTimezone withoutDst = systemZone("Asia/Kolkata");
    QCOMPARE(withoutDst.offsetDisplay(), QStringLiteral("UTC+5:30"));
    QCOMPARE(withoutDst.offsetWithDstDisplay(), QStringLiteral("UTC+5:30"));

    // Europe's summer is Australia's winter: one of them keeps daylight saving time now.
    KorvoTimezone withDst = systemZone("Europe/Berlin");
    // If Berlin's current offset equals its standard one, Berlin is in standard time and Sydney is
    // taken instead; the check below confirms the chosen zone is in DST.
    if (withDst.currentOffset() == withDst.offset())
        withDst = systemZone("Australia/Sydney");
    QVERIFY(withDst.currentOffset() != withDst.offset());
    // Standard text from offset() and summer text from currentOffset(); Berlin in summer, for
    // example, gives +1:00 and +2:00.
    const QString standard = KorvoTimezone::offsetString(withDst.offset());
    const QString summer = KorvoTimezone::offsetString(withDst.currentOffset());
    QCOMPARE(withDst.currentOffsetDisplay(), QStringLiteral("UTC") + summer);
    QCOMPARE(withDst.offsetWithDstDisplay(),
             QStringLiteral("UTC%1 (daylight saving time UTC%2)").arg(standard, summer));
}

// Without any catalogue the displays fall back to their message ids, and building them must log
// nothing, including the DST text that takes arguments.
void tst_KorvoTimezone::displaysWithoutCatalogueAreTheIdsWithoutWarnings()
{
    KorvoTimezone withDst = systemZone("Europe/Berlin");
    if (withDst.currentOffset() == withDst.offset())
        withDst = systemZone("Australia/Sydney");

    recordedMessages.clear();
    // Only the two calls run under the recording handler; the previous handler returns before any
    // QCOMPARE so test output is logged normally.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    const QString plain = KorvoTimezone::offsetDisplay(3600);
    const QString both = withDst.offsetWithDstDisplay();
    qInstallMessageHandler(previous);

    QCOMPARE(plain, QStringLiteral("components_timezone-UTC"));
    QCOMPARE(both, QStringLiteral("components_timezone-UTC_offset_with_DST"));
    QCOMPARE(recordedMessages, QList<QtMsgType>());
}

// Each row is one zone.tab line: country code, coordinates and zone name. The row names give the
// catalogue ids the test catalogue translates, showing how a city becomes an id, for example with
// underscores kept and the full stop of St. dropped. Zones the catalogue leaves alone get
// untranslated names, non-ASCII ones included.
void tst_KorvoTimezone::localisedNames_data()
{
    QTest::addColumn<QByteArray>("tableLine");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("country");

    QTest::newRow("blanks become underscores: components_timezone-Port_of_Spain")
        << QByteArray("TT\t+1039-06131\tAmerica/Port_of_Spain") << QString::fromUtf8("Am\u00e9rique")
        << QString::fromUtf8("Port-d\u2019Espagne") << QString::fromUtf8("Trinit\u00e9-et-Tobago");
    QTest::newRow("full stop dropped: components_timezone-St_John's")
        << QByteArray("CA\t+4734-05243\tAmerica/St._John's") << QString::fromUtf8("Am\u00e9rique")
        << "Saint-Jean" << "Canada";
    QTest::newRow("slash becomes a dash") << QByteArray("AR\t-3436-05827\tAmerica/Argentina/Buenos_Aires")
        << QString::fromUtf8("Am\u00e9rique") << "Buenos Aires" << "Argentina";
    QTest::newRow("untranslated: the platform's names") << QByteArray("GB\t+513030-0000731\tEurope/London")
        << "Europe" << "London" << "United Kingdom";
    QTest::newRow("untranslated beyond ASCII") << QByteArray("CI\t+0519-00402\tAfrica/Abidjan")
        << "Africa" << "Abidjan" << QString::fromUtf8("C\u00f4te d\u2019Ivoire");
}

void tst_KorvoTimezone::localisedNames()
{
    QFETCH(QByteArray, tableLine);

    // A scratch zoneinfo directory holding just this one line gives systemTimeZones a table with
    // one known zone.
    const QString directory = TestEnvironment::makeScratchDirectory(QStringLiteral("zoneinfo"));
    QFile table(directory + QStringLiteral("/zone.tab"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write(tableLine + '\n');
    table.close();

    // The test catalogue goes in before the names are read so its translations apply.
    Catalogue names(QStringLiteral("timezone-test_eng_en"), QStringLiteral(CATALOGUE_DIR));
    const QList<TimeZoneInfo> zones = TimeZoneInfo::systemTimeZones(directory);
    // One line in, one zone out: the table reader must accept the row.
    QCOMPARE(zones.size(), 1);
    const KorvoTimezone zone(zones.first());
    QTEST(zone.area(), "area");
    QTEST(zone.city(), "city");
    QTEST(zone.country(), "country");
}

// Zones chosen for DST in both hemispheres, Dublin's negative DST, a quarter-hour offset and no
// DST at all.
void tst_KorvoTimezone::currentOffsetIsTheOffsetInForceNow_data()
{
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("northern daylight saving time") << QByteArray("Europe/Berlin");
    QTest::newRow("southern daylight saving time") << QByteArray("Australia/Sydney");
    QTest::newRow("negative daylight saving time") << QByteArray("Europe/Dublin");
    QTest::newRow("quarter hours") << QByteArray("Pacific/Chatham");
    QTest::newRow("no daylight saving time") << QByteArray("Asia/Kolkata");
}

void tst_KorvoTimezone::currentOffsetIsTheOffsetInForceNow()
{
    QFETCH(QByteArray, name);

    KorvoTimezone zone = systemZone(name);
    // With caching on, two calls in a row must both equal what QTimeZone reports for now.
    zone.setUseCachedCurrentOffset(true);
    const int expected = QTimeZone(name).offsetFromUtc(QDateTime::currentDateTimeUtc());
    QCOMPARE(zone.currentOffset(), expected);
    QCOMPARE(zone.currentOffset(), expected);
    // offset() may equal the offset in force but never exceed it, for every row including Dublin.
    QVERIFY(zone.offset() <= expected);
}

// Threads of a QML process read local time while the models work out current offsets: the
// process's time zone must stay as it is meanwhile.
void tst_KorvoTimezone::currentOffsetLeavesTheProcessTimeZoneAlone()
{
    // TZ set to Tokyo gives the main loop a known local offset, 9 * 3600 s, to check against.
    qputenv("TZ", "Asia/Tokyo");
    tzset();

    const QList<TimeZoneInfo> table = TimeZoneInfo::systemTimeZones();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Expected current offsets by zone name, all taken from QTimeZone at the same instant.
    QHash<QByteArray, int> expected;
    for (const TimeZoneInfo &info : table)
        expected.insert(info.name(), QTimeZone(info.name()).offsetFromUtc(now));

    // Each thread has its own copies, as each model has.
    std::vector<std::vector<KorvoTimezone>> perThread(4);
    for (std::vector<KorvoTimezone> &zones : perThread) {
        for (const TimeZoneInfo &info : table)
            zones.emplace_back(info);
    }

    // Workers still running; each decrements it once at the end, and the main loop polls until it
    // reaches 0.
    std::atomic<int> running { int(perThread.size()) };
    std::atomic<int> wrongOffsets { 0 };
    std::vector<std::thread> workers;
    for (std::vector<KorvoTimezone> &zones : perThread) {
        // Each worker reads only its own copies and expected, five passes each, and counts
        // mismatches in an atomic.
        workers.emplace_back([&zones, &expected, &running, &wrongOffsets] {
            for (int round = 0; round < 5; ++round) {
                for (const KorvoTimezone &zone : zones) {
                    if (zone.currentOffset() != expected.value(zone.name()))
                        ++wrongOffsets;
                }
            }
            --running;
        });
    }

    int otherLocalTimes = 0;
    // do-while, so local time is sampled at least once even if every worker has already finished.
    // Any sample whose offset is not Tokyo's or whose TZ has changed counts.
    do {
        const time_t seconds = time(nullptr);
        struct tm local;
        localtime_r(&seconds, &local);
        if (local.tm_gmtoff != 9 * 3600 || qgetenv("TZ") != "Asia/Tokyo")
            ++otherLocalTimes;
    } while (running > 0);
    // Workers are joined before TZ is restored, so none runs after the environment changes back.
    for (std::thread &worker : workers)
        worker.join();
    // tzset after unsetting TZ lets later tests read the usual local zone.
    qunsetenv("TZ");
    tzset();

    QCOMPARE(wrongOffsets.load(), 0);
    QCOMPARE(otherLocalTimes, 0);
}

// Names made of Latin-1 characters split on blanks, hyphens and punctuation, with the ampersand
// dropped. A name with any character beyond Latin-1 yields no parts at all.
void tst_KorvoTimezone::countryNameParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("parts");

    QTest::newRow("two words") << "United Kingdom" << QStringList { "United", "Kingdom" };
    QTest::newRow("hyphen") << "Guinea-Bissau" << QStringList { "Guinea", "Bissau" };
    QTest::newRow("full stop and ampersand") << "St. Kitts & Nevis" << QStringList { "St", "Kitts", "Nevis" };
    QTest::newRow("Latin-1 letters") << QString::fromUtf8("\u00c5land Islands")
                                     << QStringList { QString::fromUtf8("\u00c5land"), "Islands" };
    QTest::newRow("beyond Latin-1") << QString::fromUtf8("C\u00f4te d\u2019Ivoire") << QStringList();
    QTest::newRow("non-Latin script") << QString::fromUtf8("\u65e5\u672c") << QStringList();
}

void tst_KorvoTimezone::countryNameParts()
{
    QFETCH(QString, name);
    const KorvoCountry country("XX", name);
    QCOMPARE(country.name(), name);
    QTEST(country.nameParts(), "parts");
}

// timezones() must hold one entry per zone of the system table, and countryNames must list each
// code once, in the order codes first appear among the zones.
void tst_KorvoTimezone::countryNamesHoldOneEntryPerCode()
{
    QList<QByteArray> codesInZoneOrder;
    const QList<KorvoTimezone> zones = KorvoTimezone::timezones();
    QCOMPARE(zones.size(), TimeZoneInfo::systemTimeZones().size());
    for (const KorvoTimezone &zone : zones) {
        if (!codesInZoneOrder.contains(zone.countryCode()))
            codesInZoneOrder.append(zone.countryCode());
    }

    QList<QByteArray> codes;
    const QList<KorvoCountry> countries = KorvoTimezone::countryNames();
    for (const KorvoCountry &country : countries) {
        codes.append(country.code());
        if (country.code() == "US")
            QCOMPARE(country.name(), QStringLiteral("United States"));
    }
    QCOMPARE(codes, codesInZoneOrder);
}

QTEST_GUILESS_MAIN(tst_KorvoTimezone)
#include "tst_korvotimezone.moc"
