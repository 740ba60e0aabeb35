/*
 * Tests the zone and country list models and their shared filtering base KorvoFilteredListModel
 * against a small fixture zone table. The table is written once into a scratch TZDIR, with the
 * shipped and a test catalogue installed for the whole run. WordModel drives the base class's
 * filter step over seven words, and ChangeLog records the signals it emits, so tests can check
 * that filtering only inserts and removes runs of rows, never resets or relayouts. The zone model
 * is checked for order, text roles, filter and how it finds the system zone from TZ or a localtime
 * link. The country model is checked for sorting, filtering and indexOf, and
 * KorvoTimezoneLocalizer for following a zone name.
 */
#include "korvocountrymodel.h"
#include "korvotimezonelocalizer.h"
#include "korvotimezonemodel.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QTimeZone>
#include <QtTest>

#include <algorithm>

namespace {

// The zone table of these tests. The test catalogue translates Belfast's city to "London" and
// Svalbard's country to "Norway", so that two zones and two countries share every name.
const QByteArray FixtureTable =
    "#code\tcoordinates\tTZ\tcomments\n"
    "GB\t+513030-0000731\tEurope/London\n"
    "GB\t+5436-00555\tEurope/Belfast\n"
    "IE\t+5320-00615\tEurope/Dublin\n"
    "TT\t+1039-06131\tAmerica/Port_of_Spain\n"
    "CA\t+4439-06336\tAmerica/Halifax\tAtlantic - NS (most areas); PE\n"
    "CL\t-3327-07040\tAmerica/Santiago\tmost of Chile\n"
    "GL\t+7634-06847\tAmerica/Thule\tThule/Pituffik\n"
    "IN\t+2232+08822\tAsia/Kolkata\n"
    "PK\t+2452+06703\tAsia/Karachi\n"
    "BF\t+1222-00131\tAfrica/Ouagadougou\n"
    "US\t+404251-0740023\tAmerica/New_York\tEastern (most areas)\n"
    "US\t+415100-0873900\tAmerica/Chicago\tCentral (most areas)\n"
    "CA\t+4734-05243\tAmerica/St_Johns\tNewfoundland; Labrador (southeast)\n"
    "NZ\t-3652+17446\tPacific/Auckland\tNew Zealand time (most areas)\n"
    "PG\t-0930+14710\tPacific/Port_Moresby\n"
    "JP\t+353916+1394441\tAsia/Tokyo\n"
    "CI\t+0519-00402\tAfrica/Abidjan\n"
    "NO\t+5955+01045\tEurope/Oslo\n"
    "SJ\t+7800+01600\tArctic/Longyearbyen\n";

// The zones of standard offset UTC-4 in the order of their countries: Canada, Chile, Greenland,
// Trinidad & Tobago. Trinidad keeps UTC-4 all year, Halifax and Thule move to UTC-3 in the
// northern summer, Santiago in the southern one, so whatever the date some of them are in
// daylight saving time and their current offsets order them against their countries.
const QStringList MinusFourByCountry = {
    "America/Halifax", "America/Santiago", "America/Thule", "America/Port_of_Spain",
};

// stable_sort keeps country order among zones with equal current offsets. In the northern summer,
// for example, Halifax and Thule are at UTC-3 while Santiago and Port of Spain stay at UTC-4,
// giving Santiago, Port of Spain, Halifax, Thule.
QStringList minusFourByCurrentOffset()
{
    QStringList zones = MinusFourByCountry;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Ascending current offset, so zones one hour ahead for DST sort after those still at UTC-4.
    std::stable_sort(zones.begin(), zones.end(), [&now](const QString &left, const QString &right) {
        return QTimeZone(left.toUtf8()).offsetFromUtc(now) < QTimeZone(right.toUtf8()).offsetFromUtc(now);
    });
    return zones;
}

// By standard offset, current offset, country, city and, for Belfast and London, name.
QStringList zoneOrder()
{
    // St Johns comes after the UTC-4 block because its standard offset is UTC-3:30.
    return QStringList { "America/Chicago", "America/New_York" } + minusFourByCurrentOffset()
        + QStringList {
              "America/St_Johns", "Africa/Ouagadougou", "Africa/Abidjan", "Europe/Dublin", "Europe/Belfast",
              "Europe/London", "Arctic/Longyearbyen", "Europe/Oslo", "Asia/Karachi", "Asia/Kolkata",
              "Asia/Tokyo", "Pacific/Port_Moresby", "Pacific/Auckland",
          };
}

// By name and, for the two Norways, code.
const QStringList CountryOrder = {
    "BF", "CA", "CL", "CI", "GL", "IN", "IE", "NZ", "NO", "SJ", "PK", "PG", "TT", "GB", "US", "JP",
};

// Reads one role from every top-level row of column 0 as strings, giving the list the tests
// compare with.
QStringList column(const QAbstractItemModel &model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.index(row, 0).data(role).toString());
    return values;
}

// A filtered list of words, to follow the shared filter step row by row.
class WordModel : public KorvoFilteredListModel
{
public:
    // Starts unfiltered, with every word shown.
    explicit WordModel(const QList<QString> &words)
        : m_words(words)
        , m_shownWords(words)
    {
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_shownWords.size();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return QVariant();
        return m_shownWords.at(index.row());
    }

protected:
    // A word stays when it contains the filter text, case-sensitively. updateFilteredList edits
    // m_shownWords, which rowCount and data read, and emits the row changes ChangeLog records.
    void updateFilter() override
    {
        const QString text = filter();
        updateFilteredList(m_words, m_shownWords, [&text](const QString &word) { return word.contains(text); });
    }

private:
    QList<QString> m_words;
    QList<QString> m_shownWords;
};

// Every row change of a model, as "+first..last" or "-first..last"; anything else by name.
class ChangeLog : public QStringList
{
public:
    // Connects to the about-to signals, so each entry is logged before the model changes; the
    // model is the context object, so the connections end with it.
    explicit ChangeLog(QAbstractItemModel *model)
    {
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, model,
                         [this](const QModelIndex &, int first, int last) {
                             append(QStringLiteral("+%1..%2").arg(first).arg(last));
                         });
        QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, model,
                         [this](const QModelIndex &, int first, int last) {
                             append(QStringLiteral("-%1..%2").arg(first).arg(last));
                         });
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, model,
                         [this] { append(QStringLiteral("reset")); });
        QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, model,
                         [this] { append(QStringLiteral("layout")); });
        // dataChanged is logged only as data, without its range.
        QObject::connect(model, &QAbstractItemModel::dataChanged, model,
                         [this] { append(QStringLiteral("data")); });
    }
};

} // namespace

class tst_TimezoneModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void filterStepChangesRowsInRuns_data();
    void filterStepChangesRowsInRuns();
    void filterSignals_data();
    void filterSignals();

    void zonesAreSortedByOffsetCountryCityAndName();
    void zoneRolesAreText();
    void zoneFilter_data();
    void zoneFilter();
    void systemZone_data();
    void systemZone();
    void systemZoneIsReadUntilFound();

    void countriesAreSortedByNameAndCode();
    void countryFilter_data();
    void countryFilter();
    void countryIndexOf_data();
    void countryIndexOf();

    void localizerFollowsTheZoneName();

private:
    // Where tests put a localtime link or file for the zone model; init removes whatever the
    // previous test left.
    QString m_localtimePath;
    // Both translators stay installed for the whole run, so they live as members rather than
    // locals.
    QTranslator m_shippedCatalogue;
    QTranslator m_testCatalogue;
};

void tst_TimezoneModels::initTestCase()
{
    // Before the first model: the zones and their names are read once per process.
    const QString zoneInfo = TestEnvironment::makeScratchDirectory(QStringLiteral("zoneinfo"));
    QFile table(zoneInfo + QStringLiteral("/zone.tab"));
    QVERIFY(table.open(QIODevice::WriteOnly));
    // The whole table must be written; a short write would leave the models a truncated table.
    QCOMPARE(table.write(FixtureTable), FixtureTable.size());
    qputenv("TZDIR", zoneInfo.toLocal8Bit());

    QVERIFY(m_shippedCatalogue.load(QStringLiteral("velmora_components_timezone_qt5_eng_en"),
                                    qEnvironmentVariable("QUILLET_BUILD_DIR") + QStringLiteral("/share/translations")));
    // Installed last, so Qt searches it first and its texts win over the shipped catalogue's.
    QVERIFY(m_testCatalogue.load(QStringLiteral("timezone-test_eng_en"), QStringLiteral(CATALOGUE_DIR)));
    QCoreApplication::installTranslator(&m_shippedCatalogue);
    QCoreApplication::installTranslator(&m_testCatalogue);

    // Only the path is prepared; systemZone and systemZoneIsReadUntilFound create the file itself.
    m_localtimePath = TestEnvironment::makeScratchDirectory(QStringLiteral("etc")) + QStringLiteral("/localtime");
}

// Each test starts with TZ unset and no localtime file, as systemZone rows assume unless they set
// them.
void tst_TimezoneModels::init()
{
    qunsetenv("TZ");
    QFile::remove(m_localtimePath);
}

// Each row filters from one text to another and lists the rows left and each about-to signal in
// order, with ranges in the rows as they stand at that moment. For narrower, going to e: ant goes
// at -0..0, then cat and dog at 1..2 once ant is gone, then fox and gnu at 2..3, leaving bee and
// eel.
void tst_TimezoneModels::filterStepChangesRowsInRuns_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("changes");

    // The words: ant bee cat dog eel fox gnu.
    QTest::newRow("narrower") << "" << "e" << QStringList { "bee", "eel" }
                              << QStringList { "-0..0", "-1..2", "-2..3" };
    QTest::newRow("wider") << "e" << "" << QStringList { "ant", "bee", "cat", "dog", "eel", "fox", "gnu" }
                           << QStringList { "+0..0", "+2..3", "+5..6" };
    // From dog and fox to ant and gnu: ant goes in at 0, dog and fox leave one at a time from row
    // 1, then gnu goes in at 1.
    QTest::newRow("neither wider nor narrower") << "o" << "n" << QStringList { "ant", "gnu" }
                                                << QStringList { "+0..0", "-1..1", "-1..1", "+1..1" };
    QTest::newRow("to empty") << "" << "z" << QStringList() << QStringList { "-0..6" };
    QTest::newRow("from empty") << "z" << "" << QStringList { "ant", "bee", "cat", "dog", "eel", "fox", "gnu" }
                                << QStringList { "+0..6" };
    QTest::newRow("last element comes") << "d" << "g" << QStringList { "dog", "gnu" } << QStringList { "+1..1" };
    QTest::newRow("last element goes") << "g" << "d" << QStringList { "dog" } << QStringList { "-1..1" };
    QTest::newRow("last element swaps") << "o" << "g" << QStringList { "dog", "gnu" }
                                        << QStringList { "-1..1", "+1..1" };
    // og keeps dog but not fox, so one row goes although og extends o.
    QTest::newRow("same rows") << "o" << "og" << QStringList { "dog" } << QStringList { "-1..1" };
}

void tst_TimezoneModels::filterStepChangesRowsInRuns()
{
    QFETCH(QString, from);
    QFETCH(QString, to);

    WordModel model({ "ant", "bee", "cat", "dog", "eel", "fox", "gnu" });
    // The tester checks every signal the model emits for consistency and fails the test through
    // QtTest on any mismatch.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setFilter(from);
    // Connected after the first filter, so only the step from from to to is logged.
    ChangeLog changes(&model);
    model.setFilter(to);

    QTEST(column(model, Qt::DisplayRole), "rows");
    QTEST(QStringList(changes), "changes");
}

// filterChanged fires only for a new filter, countChanged only when the number of rows changes,
// and filter comes first. From o to n both give two rows, so count stays silent.
void tst_TimezoneModels::filterSignals_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("signals");

    QTest::newRow("same filter") << "e" << "e" << QStringList();
    QTest::newRow("same row count") << "o" << "n" << QStringList { "filter n" };
    QTest::newRow("other row count") << "" << "e" << QStringList { "filter e", "count 2" };
    QTest::newRow("cleared") << "e" << "" << QStringList { "filter ", "count 7" };
}

void tst_TimezoneModels::filterSignals()
{
    QFETCH(QString, from);
    QFETCH(QString, to);

    WordModel model({ "ant", "bee", "cat", "dog", "eel", "fox", "gnu" });
    model.setFilter(from);
    QStringList emitted;
    // The handlers read the model when the signal fires, so the log shows the values a listener
    // sees then.
    connect(&model, &KorvoFilteredListModel::filterChanged, this,
            [&] { emitted.append(QStringLiteral("filter ") + model.filter()); });
    connect(&model, &KorvoFilteredListModel::countChanged, this,
            [&] { emitted.append(QStringLiteral("count %1").arg(model.count())); });
    model.setFilter(to);

    QTEST(emitted, "signals");
}

void tst_TimezoneModels::zonesAreSortedByOffsetCountryCityAndName()
{
    KorvoTimezoneModel model(m_localtimePath, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Guards against a date on which current offsets would order the UTC-4 zones as their
    // countries do, so the comparison can tell the two orders apart.
    QVERIFY2(minusFourByCurrentOffset() != MinusFourByCountry, "no zone is ordered by its current offset today");
    QCOMPARE(column(model, KorvoTimezoneModel::NameRole), zoneOrder());
    QCOMPARE(model.count(), zoneOrder().size());
}

// All eight roles of the zone model return a QString, checked on Kolkata. sectionOffset is the
// standard offset with the minutes dropped: +5:30 gives UTC+5:00 and St Johns' -3:30 gives
// UTC-3:00.
void tst_TimezoneModels::zoneRolesAreText()
{
    KorvoTimezoneModel model(m_localtimePath, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    const QHash<int, QByteArray> roles = model.roleNames();
    QCOMPARE(roles.size(), 8);
    const QStringList order = zoneOrder();
    // Rows are found by their place in zoneOrder(), the order the sorting test fixes.
    const QModelIndex kolkata = model.index(order.indexOf("Asia/Kolkata"), 0);
    const QModelIndex stJohns = model.index(order.indexOf("America/St_Johns"), 0);
    const QMap<QByteArray, QVariant> expected = {
        { "name", QStringLiteral("Asia/Kolkata") },
        { "area", QStringLiteral("Asia") },
        { "city", QStringLiteral("Kolkata") },
        { "country", QStringLiteral("India") },
        { "offset", QStringLiteral("UTC+5:30") },
        { "currentOffset", QStringLiteral("UTC+5:30") },
        { "offsetWithDstOffset", QStringLiteral("UTC+5:30") },
        { "sectionOffset", QStringLiteral("UTC+5:00") },
    };
    for (auto role = roles.cbegin(); role != roles.cend(); ++role) {
        const QVariant value = kolkata.data(role.key());
        QCOMPARE(value.userType(), int(QMetaType::QString));
        QCOMPARE(value, expected.value(role.value()));
    }
    QCOMPARE(roles.value(KorvoTimezoneModel::NameRole), QByteArray("name"));
    QCOMPARE(roles.value(KorvoTimezoneModel::SectionOffsetRole), QByteArray("sectionOffset"));
    QCOMPARE(stJohns.data(KorvoTimezoneModel::SectionOffsetRole).toString(), QStringLiteral("UTC-3:00"));
    QCOMPARE(stJohns.data(KorvoTimezoneModel::OffsetRole).toString(), QStringLiteral("UTC-3:30"));
}

// The zone filter matches city or country in any case: NEW finds New York by city, and Port
// Moresby and Auckland through Papua New Guinea and New Zealand.
void tst_TimezoneModels::zoneFilter_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("zones");

    QTest::newRow("city or country, any case") << "" << "NEW"
        << QStringList { "America/New_York", "Pacific/Port_Moresby", "Pacific/Auckland" };
    QTest::newRow("narrower") << "o" << "port" << QStringList { "America/Port_of_Spain", "Pacific/Port_Moresby" };
    QTest::newRow("neither, the last zone comes") << "port" << "new"
        << QStringList { "America/New_York", "Pacific/Port_Moresby", "Pacific/Auckland" };
    QTest::newRow("neither, the last zone goes") << "new" << "port"
        << QStringList { "America/Port_of_Spain", "Pacific/Port_Moresby" };
    // The test catalogue gives Belfast the city London, so the two rows are equal on everything
    // but the zone name, which decides their order.
    QTest::newRow("zones that compare equal but for the name") << "" << "lond"
        << QStringList { "Europe/Belfast", "Europe/London" };
    QTest::newRow("from zones that compare equal") << "lond" << "united"
        << QStringList { "America/Chicago", "America/New_York", "Europe/Belfast", "Europe/London" };
    // Tokyo's country is matched in its translated form, so the filter works on localised names.
    QTest::newRow("translated country") << "" << QString::fromUtf8("\u65e5") << QStringList { "Asia/Tokyo" };
    QTest::newRow("nothing") << "new" << "xyz" << QStringList();
    QTest::newRow("cleared") << "lond" << "" << zoneOrder();
}

void tst_TimezoneModels::zoneFilter()
{
    QFETCH(QString, from);
    QFETCH(QString, to);

    KorvoTimezoneModel model(m_localtimePath, nullptr);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setFilter(from);
    ChangeLog changes(&model);
    model.setFilter(to);

    QTEST(column(model, KorvoTimezoneModel::NameRole), "zones");
    // Any step between filters, even across rows that compare equal, must be plain insertions and
    // removals, never a reset or layout change.
    QVERIFY(!changes.contains(QStringLiteral("reset")));
    QVERIFY(!changes.contains(QStringLiteral("layout")));
}

// A set TZ wins over localtime, and an empty TZ means UTC. Otherwise the zone comes from a
// localtime link only when its target lies under /usr/share/zoneinfo, the rest of the path being
// the name. Other links, plain files and no file give an empty name.
void tst_TimezoneModels::systemZone_data()
{
    QTest::addColumn<QVariant>("tz"); // null: TZ unset
    QTest::addColumn<QString>("localtime"); // "link <target>", "file" or "none"
    QTest::addColumn<QString>("zone");

    QTest::newRow("TZ") << QVariant("Europe/Helsinki") << "link /usr/share/zoneinfo/Asia/Tokyo" << "Europe/Helsinki";
    QTest::newRow("empty TZ") << QVariant("") << "link /usr/share/zoneinfo/Asia/Tokyo" << "UTC";
    QTest::newRow("link into the zone directory") << QVariant() << "link /usr/share/zoneinfo/America/Port_of_Spain"
                                                  << "America/Port_of_Spain";
    QTest::newRow("link elsewhere") << QVariant() << "link /opt/zoneinfo/Europe/Oslo" << "";
    QTest::newRow("plain file") << QVariant() << "file" << "";
    QTest::newRow("no file") << QVariant() << "none" << "";
}

void tst_TimezoneModels::systemZone()
{
    QFETCH(QVariant, tz);
    QFETCH(QString, localtime);

    // A null QVariant leaves TZ unset, as init left it.
    if (!tz.isNull())
        qputenv("TZ", tz.toByteArray());
    if (localtime.startsWith(QLatin1String("link ")))
        QVERIFY(QFile::link(localtime.mid(5), m_localtimePath));
    if (localtime == QLatin1String("file")) {
        QFile file(m_localtimePath);
        // Creates an empty regular file, present but not a link.
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    const KorvoTimezoneModel model(m_localtimePath, nullptr);
    QTEST(model.timezone(), "zone");
}

// While no zone has been found the model keeps reading localtime; once it has one, a later link is
// ignored.
void tst_TimezoneModels::systemZoneIsReadUntilFound()
{
    const KorvoTimezoneModel model(m_localtimePath, nullptr);
    QCOMPARE(model.timezone(), QString());

    QVERIFY(QFile::link(QStringLiteral("/usr/share/zoneinfo/Asia/Tokyo"), m_localtimePath));
    QCOMPARE(model.timezone(), QStringLiteral("Asia/Tokyo"));

    QVERIFY(QFile::remove(m_localtimePath));
    QVERIFY(QFile::link(QStringLiteral("/usr/share/zoneinfo/Europe/Oslo"), m_localtimePath));
    // Still Tokyo although the link now points at Oslo.
    QCOMPARE(model.timezone(), QStringLiteral("Asia/Tokyo"));
}

// Countries sort by localised name and then by code; codes come back as strings and the first row
// is Burkina Faso.
void tst_TimezoneModels::countriesAreSortedByNameAndCode()
{
    KorvoCountryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(column(model, KorvoCountryModel::CountryCodeRole), CountryOrder);
    QCOMPARE(model.roleNames().value(KorvoCountryModel::CountryNameRole), QByteArray("countryName"));
    QCOMPARE(model.roleNames().value(KorvoCountryModel::CountryCodeRole), QByteArray("countryCode"));
    QCOMPARE(model.index(0, 0).data(KorvoCountryModel::CountryCodeRole).userType(), int(QMetaType::QString));
    QCOMPARE(model.index(0, 0).data(KorvoCountryModel::CountryNameRole), QVariant(QStringLiteral("Burkina Faso")));
}

// Latin-1 names match at the start of a word, in any case, and a match may run across a blank into
// the next word; ada sits inside Canada, so it finds nothing. Names beyond Latin-1 or in another
// script match anywhere.
void tst_TimezoneModels::countryFilter_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("codes");

    QTest::newRow("start of a word") << "" << "kin" << QStringList { "GB" };
    QTest::newRow("start of a word, any case") << "" << "KIN" << QStringList { "GB" };
    QTest::newRow("inside a word: nothing") << "" << "ada" << QStringList();
    QTest::newRow("from a word start across a blank") << "kin" << "united k" << QStringList { "GB" };
    QTest::newRow("wider") << "united k" << "united" << QStringList { "GB", "US" };
    QTest::newRow("name beyond Latin-1: anywhere") << "" << "voi" << QStringList { "CI" };
    QTest::newRow("non-Latin script: anywhere") << "" << QString::fromUtf8("\u672c") << QStringList { "JP" };
    // NO and SJ are both Norway once the test catalogue has translated SJ, so they are ordered by
    // code.
    QTest::newRow("countries that compare equal but for the code") << "united" << "nor"
                                                                   << QStringList { "NO", "SJ" };
    QTest::newRow("the last country goes") << "" << "guinea" << QStringList { "PG" };
    QTest::newRow("cleared") << "nor" << "" << CountryOrder;
}

void tst_TimezoneModels::countryFilter()
{
    QFETCH(QString, from);
    QFETCH(QString, to);

    KorvoCountryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setFilter(from);
    model.setFilter(to);

    QTEST(column(model, KorvoCountryModel::CountryCodeRole), "codes");
}

// indexOf gives the row of an exactly matching code among the rows the filter shows, or -1.
// countryName of -1 or of a row past the end gives an empty string.
void tst_TimezoneModels::countryIndexOf_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");

    // GB is at index 13 of CountryOrder, counting from 0.
    QTest::newRow("shown") << "" << "GB" << 13 << "United Kingdom";
    QTest::newRow("last") << "" << "JP" << 15 << QString::fromUtf8("\u65e5\u672c");
    QTest::newRow("exact case only") << "" << "gb" << -1 << "";
    QTest::newRow("unknown") << "" << "XX" << -1 << "";
    QTest::newRow("in the filtered rows") << "kin" << "GB" << 0 << "United Kingdom";
    QTest::newRow("hidden by the filter") << "kin" << "US" << -1 << "";
    QTest::newRow("second of equal names") << "nor" << "SJ" << 1 << "Norway";
}

void tst_TimezoneModels::countryIndexOf()
{
    QFETCH(QString, filter);
    QFETCH(QString, code);

    KorvoCountryModel model;
    model.setFilter(filter);
    const int row = model.indexOf(code);
    QTEST(row, "row");
    QTEST(model.countryName(row), "name");
    // count() is one past the last row, so it is out of range as well.
    QCOMPARE(model.countryName(model.count()), QString());
}

// setTimezone signals only on a real change. An unknown zone logs a warning and keeps the previous
// zone and its names; Belfast's city is London through the test catalogue.
void tst_TimezoneModels::localizerFollowsTheZoneName()
{
    KorvoTimezoneLocalizer localizer;
    QSignalSpy changed(&localizer, &KorvoTimezoneLocalizer::timezoneChanged);

    localizer.setTimezone(QStringLiteral("Europe/Belfast"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(localizer.timezone(), QStringLiteral("Europe/Belfast"));
    QCOMPARE(localizer.city(), QStringLiteral("London"));
    QCOMPARE(localizer.country(), QStringLiteral("United Kingdom"));

    localizer.setTimezone(QStringLiteral("Europe/Belfast"));
    QCOMPARE(changed.count(), 1);

    QTest::ignoreMessage(QtWarningMsg, "Unable to find timezone Nowhere/Atlantis");
    localizer.setTimezone(QStringLiteral("Nowhere/Atlantis"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(localizer.timezone(), QStringLiteral("Europe/Belfast"));
    QCOMPARE(localizer.city(), QStringLiteral("London"));

    localizer.setTimezone(QStringLiteral("Asia/Tokyo"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(localizer.city(), QStringLiteral("Tokyo"));
    QCOMPARE(localizer.country(), QString::fromUtf8("\u65e5\u672c"));
}

QTEST_GUILESS_MAIN(tst_TimezoneModels)
#include "tst_timezonemodels.moc"
