/*
 * Tests TimeZoneInfo's reading of a zone.tab table. initTestCase writes a fixture table into a
 * scratch directory, and the data-driven test then checks every zone read from it against expected
 * names, cities, countries, comments, offsets and validity. Further tests read the real system
 * table, redirect the directory through TZDIR and point at a directory with no table.
 * m_fixtureDirectory is set once and shared. TZDIR is set and unset inside the tests that need it.
 */
#include "testenvironment.h"
#include "timezoneinfo.h"

#include <QtTest>

namespace {

// A zone table in the format of tzdata's zone.tab, with the lines a reader must pass over.
const QByteArray FixtureTable =
    "# tzdb timezone descriptions\n"
    "#country-\n"
    "#code\tcoordinates\tTZ\t\t\tcomments\n"
    "TT\t+1039-06131\tAmerica/Port_of_Spain\n"
    "IE\t+5320-00615\tEurope/Dublin\n"
    "\n"
    "IN\t+2232+08822\tAsia/Kolkata\n"
    "CA\t+4734-05243\tAmerica/St_Johns\tNewfoundland; Labrador (southeast)\n"
    "AR\t-3436-05827\tAmerica/Argentina/Buenos_Aires\tBuenos Aires (BA, CF)\n"
    "CI\t+0519-00402\tAfrica/Abidjan\n"
    "ZZ\t+0000+00000\tNowhere/Atlantis\tno zone file\n"
    "a line without columns\n"
    "XX\t+0000+00000\n";

} // namespace

class tst_TimeZoneInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void readsEveryZoneOfTheTable_data();
    void readsEveryZoneOfTheTable();
    void readsTheSystemTable();
    void tzdirReplacesTheSystemDirectory();
    void missingTableGivesNoZones();

private:
    // Scratch directory that holds the fixture zone.tab; created once in initTestCase and read by
    // several tests.
    QString m_fixtureDirectory;
};

void tst_TimeZoneInfo::initTestCase()
{
    m_fixtureDirectory = TestEnvironment::makeScratchDirectory(QStringLiteral("zoneinfo"));
    QFile table(m_fixtureDirectory + QStringLiteral("/zone.tab"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    // Comparing the written count catches a short write that would leave a partial table.
    QCOMPARE(table.write(FixtureTable), FixtureTable.size());
}

void tst_TimeZoneInfo::readsEveryZoneOfTheTable_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("area");
    QTest::addColumn<QByteArray>("city");
    QTest::addColumn<QByteArray>("countryCode");
    QTest::addColumn<QString>("countryName");
    QTest::addColumn<QByteArray>("comments");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("valid");

    // Row numbers count accepted zones only. The fixture's comment lines, blank line, line without
    // columns and line with only a code and coordinates are passed over, so 7 of its lines become
    // zones.
    QTest::newRow("underscores read as blanks") << 0 << QByteArray("America/Port_of_Spain")
        << QByteArray("America") << QByteArray("Port of Spain") << QByteArray("TT")
        << "Trinidad & Tobago" << QByteArray() << -4 * 3600 << true;
    // Expects 0, the winter offset, rather than the summer one.
    QTest::newRow("negative daylight saving time: the winter offset") << 1 << QByteArray("Europe/Dublin")
        << QByteArray("Europe") << QByteArray("Dublin") << QByteArray("IE")
        << "Ireland" << QByteArray() << 0 << true;
    // 19800 seconds is 5.5 hours.
    QTest::newRow("half hours") << 2 << QByteArray("Asia/Kolkata") << QByteArray("Asia")
        << QByteArray("Kolkata") << QByteArray("IN") << "India" << QByteArray() << 19800 << true;
    // -12600 seconds is -3.5 hours; the fourth column is kept as the comment.
    QTest::newRow("comments") << 3 << QByteArray("America/St_Johns") << QByteArray("America")
        << QByteArray("St Johns") << QByteArray("CA") << "Canada"
        << QByteArray("Newfoundland; Labrador (southeast)") << -12600 << true;
    // The area is the part before the first slash, and the city keeps everything after it with
    // underscores read as blanks.
    QTest::newRow("three-part name") << 4 << QByteArray("America/Argentina/Buenos_Aires")
        << QByteArray("America") << QByteArray("Argentina/Buenos Aires") << QByteArray("AR")
        << "Argentina" << QByteArray("Buenos Aires (BA, CF)") << -3 * 3600 << true;
    // countryName returns UTF-8 bytes, which is why the check decodes them before comparing.
    QTest::newRow("country name beyond ASCII") << 5 << QByteArray("Africa/Abidjan")
        << QByteArray("Africa") << QByteArray("Abidjan") << QByteArray("CI")
        << QString::fromUtf8("C\u00f4te d\u2019Ivoire") << QByteArray() << 0 << true;
    // A name with no known zone data reads as invalid, with offset 0 and the country name "Unknown
    // Region".
    QTest::newRow("zone without a zone file") << 6 << QByteArray("Nowhere/Atlantis")
        << QByteArray("Nowhere") << QByteArray("Atlantis") << QByteArray("ZZ")
        << "Unknown Region" << QByteArray("no zone file") << 0 << false;
}

void tst_TimeZoneInfo::readsEveryZoneOfTheTable()
{
    QFETCH(int, row);

    // The table is read again for each data row, so the count check runs every time.
    const QList<TimeZoneInfo> zones = TimeZoneInfo::systemTimeZones(m_fixtureDirectory);
    QCOMPARE(zones.size(), 7);
    const TimeZoneInfo &zone = zones.at(row);
    QTEST(zone.name(), "name");
    QTEST(zone.area(), "area");
    QTEST(zone.city(), "city");
    QTEST(zone.countryCode(), "countryCode");
    QTEST(QString::fromUtf8(zone.countryName()), "countryName");
    QTEST(zone.comments(), "comments");
    QTEST(zone.offset(), "offset");
    QTEST(zone.isValid(), "valid");
}

void tst_TimeZoneInfo::readsTheSystemTable()
{
    // Without TZDIR the default directory is used.
    qunsetenv("TZDIR");
    QCOMPARE(TimeZoneInfo::zoneInfoDirectory(), QStringLiteral("/usr/share/zoneinfo"));

    QFile table(QStringLiteral("/usr/share/zoneinfo/zone.tab"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    int tableZones = 0;
    // Every line not starting with '#' counts, and the total must equal the number of distinct
    // zone names read.
    while (!table.atEnd()) {
        if (!table.readLine().startsWith('#'))
            ++tableZones;
    }

    QHash<QByteArray, TimeZoneInfo> byName;
    const QList<TimeZoneInfo> zones = TimeZoneInfo::systemTimeZones();
    for (const TimeZoneInfo &zone : zones) {
        // The failure message names the offending zone.
        QVERIFY2(zone.isValid(), zone.name());
        byName.insert(zone.name(), zone);
    }
    QCOMPARE(byName.size(), tableZones);

    QCOMPARE(byName.value("America/Port_of_Spain").city(), QByteArray("Port of Spain"));
    QCOMPARE(byName.value("Europe/London").countryName(), QByteArray("United Kingdom"));
    QCOMPARE(byName.value("Asia/Karachi").countryName(), QByteArray("Pakistan"));
    // 45900 seconds (+12:45) is expected whatever date the test runs on.
    QCOMPARE(byName.value("Pacific/Chatham").offset(), 12 * 3600 + 45 * 60);
}

void tst_TimeZoneInfo::tzdirReplacesTheSystemDirectory()
{
    qputenv("TZDIR", m_fixtureDirectory.toLocal8Bit());
    QCOMPARE(TimeZoneInfo::zoneInfoDirectory(), m_fixtureDirectory);
    const QList<TimeZoneInfo> zones = TimeZoneInfo::systemTimeZones();
    // Unset before the checks, because a failing QCOMPARE returns early and would otherwise leave
    // TZDIR set for later tests.
    qunsetenv("TZDIR");

    QCOMPARE(zones.size(), 7);
    QCOMPARE(zones.first().name(), QByteArray("America/Port_of_Spain"));
}

void tst_TimeZoneInfo::missingTableGivesNoZones()
{
    // A fresh scratch directory with no zone.tab in it.
    const QString directory = TestEnvironment::makeScratchDirectory(QStringLiteral("empty-zoneinfo"));
    // The test also fails if this warning is never emitted.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cannot read the time-zone table ")));
    QVERIFY(TimeZoneInfo::systemTimeZones(directory).isEmpty());
}

QTEST_GUILESS_MAIN(tst_TimeZoneInfo)
#include "tst_timezoneinfo.moc"
