/*
 * Exercises PhoneNumberWrapper, which parses a raw number against a default region and reports
 * validity, region, country code source and formatted texts, and PhoneNumberUtilWrapper, which
 * derives region codes from locales and creates parsers. The data-driven rows fix which inputs get
 * reformatted and which come back exactly as typed. Other cases check that a failed or skipped
 * parse clears the previous result, and that setters signal and reparse only on real changes. They
 * also check that toggling international-only formatting refreshes the text without a new parse.
 * Tests that change the default QLocale set it back to C at the end so later cases see the same
 * locale.
 */
#include "phonenumberutilwrapper.h"
#include "phonenumberwrapper.h"

#include <QSignalSpy>
#include <QtTest>

class tst_PhoneNumber : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void failedParseForgetsThePreviousNumber();
    void settersSignalOnlyRealChanges();
    void internationalOnlyRefreshesWithoutParsing();
    void localizedCountryName_data();
    void localizedCountryName();
    void regionCodeFromLocale_data();
    void regionCodeFromLocale();
    void regionCodeFromCurrentLocaleKeepsLongLanguages();
    void createParserParsesAtOnce();
};

// Each row gives the three constructor arguments and the four results expected from them. Rows
// with valid false expect region ZZ and formattedNumber equal to the raw input. With
// internationalOnly true, the two rows show that a national number stays as typed while a
// plus-sign number is still formatted.
void tst_PhoneNumber::formats_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("region");
    QTest::addColumn<bool>("internationalOnly");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("regionCode");
    QTest::addColumn<QString>("formatted");

    QTest::newRow("plus sign: international")
        << "+442079460958" << "FI" << false << true << int(PhoneNumberWrapper::CountryCodeSourceNumberWithPlusSign)
        << "GB" << "+44 20 7946 0958";
    QTest::newRow("national: national format")
        << "02079460958" << "GB" << false << true << int(PhoneNumberWrapper::CountryCodeSourceDefaultCountry)
        << "GB" << "020 7946 0958";
    // Valid, yet left as typed: a 00 prefix is not reformatted the way a plus sign is in the first
    // row.
    QTest::newRow("international prefix 00: as typed")
        << "00442079460958" << "FI" << false << true
        << int(PhoneNumberWrapper::CountryCodeSourceNumberWithInternationalDirectDial) << "GB" << "00442079460958";
    QTest::newRow("country code without plus: international")
        << "3584012345678" << "FI" << false << true << int(PhoneNumberWrapper::CountryCodeSourceNumberWithoutPlusSign)
        << "FI" << "+358 40 12345678";
    QTest::newRow("international only: national number as typed")
        << "02079460958" << "GB" << true << true << int(PhoneNumberWrapper::CountryCodeSourceDefaultCountry)
        << "GB" << "02079460958";
    QTest::newRow("international only: plus sign still formatted")
        << "+442079460958" << "GB" << true << true << int(PhoneNumberWrapper::CountryCodeSourceNumberWithPlusSign)
        << "GB" << "+44 20 7946 0958";
    // An empty region skips parsing altogether, so even a complete plus-sign number reports source
    // Unspecified and region ZZ.
    QTest::newRow("empty region: invalid, as typed")
        << "+442079460958" << "" << false << false << int(PhoneNumberWrapper::CountryCodeSourceUnspecified)
        << "ZZ" << "+442079460958";
    // The source still says DefaultCountry although the number is invalid, so source and validity
    // are checked independently.
    QTest::newRow("too short: invalid, as typed")
        << "12" << "GB" << false << false << int(PhoneNumberWrapper::CountryCodeSourceDefaultCountry)
        << "ZZ" << "12";
    QTest::newRow("not a number")
        << "hello" << "GB" << false << false << int(PhoneNumberWrapper::CountryCodeSourceUnspecified)
        << "ZZ" << "hello";
}

void tst_PhoneNumber::formats()
{
    QFETCH(QString, raw);
    QFETCH(QString, region);
    QFETCH(bool, internationalOnly);
    QFETCH(bool, valid);
    QFETCH(int, source);
    QFETCH(QString, regionCode);
    QFETCH(QString, formatted);

    const PhoneNumberWrapper number(raw, region, internationalOnly);
    QCOMPARE(number.isValid(), valid);
    QCOMPARE(number.countryCodeSource(), source);
    QCOMPARE(number.regionCode(), regionCode);
    QCOMPARE(number.formattedNumber(), formatted);
    // For invalid numbers every derived text must be empty; only formattedNumber falls back to the
    // raw input.
    if (!valid) {
        QVERIFY(number.nationalFormat().isEmpty());
        QVERIFY(number.internationalFormat().isEmpty());
        QVERIFY(number.localizedCountryName().isEmpty());
    }
}

// A later failed or skipped parse must not leave the earlier GB result behind; isValidForRegion is
// asserted because it is the answer that would otherwise go stale.
void tst_PhoneNumber::failedParseForgetsThePreviousNumber()
{
    PhoneNumberWrapper number(QStringLiteral("+442079460958"), QStringLiteral("FI"), false);
    QCOMPARE(number.regionCode(), QStringLiteral("GB"));
    QVERIFY(number.isValidForRegion(QStringLiteral("GB")));

    number.setRawPhoneNumber(QStringLiteral("not a number"));
    QVERIFY(!number.isValid());
    QCOMPARE(number.regionCode(), QStringLiteral("ZZ"));
    QVERIFY(!number.isValidForRegion(QStringLiteral("GB")));

    // A skipped parse (empty region) forgets it too.
    number.setRawPhoneNumber(QStringLiteral("+442079460958"));
    QVERIFY(number.isValid());
    // Clearing the default region takes the skipped-parse path: the plus-sign number stays set but
    // no longer counts as valid for GB, and its source returns to Unspecified.
    number.resetDefaultRegionCode();
    QVERIFY(!number.isValidForRegion(QStringLiteral("GB")));
    QCOMPARE(number.countryCodeSource(), int(PhoneNumberWrapper::CountryCodeSourceUnspecified));
}

void tst_PhoneNumber::settersSignalOnlyRealChanges()
{
    PhoneNumberWrapper number;
    QSignalSpy raw(&number, &PhoneNumberWrapper::rawPhoneNumberChanged);
    QSignalSpy region(&number, &PhoneNumberWrapper::defaultRegionCodeChanged);
    QSignalSpy parsed(&number, &PhoneNumberWrapper::phoneNumberParsed);

    number.setDefaultRegionCode(QStringLiteral("GB"));
    number.setRawPhoneNumber(QStringLiteral("02079460958"));
    QCOMPARE(raw.count(), 1);
    QCOMPARE(region.count(), 1);
    // Both setters caused a parse, so a parse runs even while the raw number is still empty.
    QCOMPARE(parsed.count(), 2);
    QVERIFY(number.isValid());

    number.setDefaultRegionCode(QStringLiteral("GB"));
    number.setRawPhoneNumber(QStringLiteral("02079460958"));
    // Setting the same values again emits nothing and does not reparse.
    QCOMPARE(parsed.count(), 2);

    // The second reset finds the number already empty, so raw goes only from 1 to 2 and parsed
    // from 2 to 3.
    number.resetRawPhoneNumber();
    number.resetRawPhoneNumber();
    QCOMPARE(raw.count(), 2);
    QCOMPARE(parsed.count(), 3);
    QVERIFY(!number.isValid());
    QCOMPARE(number.formattedNumber(), QString());
}

// Toggling formatInternationalOnly reformats the existing result instead of parsing the raw text
// again.
void tst_PhoneNumber::internationalOnlyRefreshesWithoutParsing()
{
    PhoneNumberWrapper number(QStringLiteral("02079460958"), QStringLiteral("GB"), false);
    QSignalSpy changed(&number, &PhoneNumberWrapper::formatInternationalOnlyChanged);
    QSignalSpy parsed(&number, &PhoneNumberWrapper::phoneNumberParsed);

    number.setFormatInternationalOnly(true);
    QCOMPARE(changed.count(), 1);
    // One phoneNumberParsed is emitted as the refresh notice, and the national number now comes
    // back as typed.
    QCOMPARE(parsed.count(), 1);
    QCOMPARE(number.formattedNumber(), QStringLiteral("02079460958"));

    // The number is made invalid first so the next toggle has nothing to reformat; the spy is
    // cleared after the reparse this setter causes.
    number.setRawPhoneNumber(QStringLiteral("x"));
    parsed.clear();
    number.setFormatInternationalOnly(false); // invalid number: nothing to refresh
    QCOMPARE(changed.count(), 2);
    // The property still changes and signals, but no phoneNumberParsed follows.
    QCOMPARE(parsed.count(), 0);
}

void tst_PhoneNumber::localizedCountryName_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");

    QTest::newRow("English") << "en_US" << "United Kingdom";
    QTest::newRow("Finnish") << "fi_FI" << "Iso-Britannia";
}

// The country name follows the default QLocale set before the wrapper is built; C is restored so
// later tests are unaffected.
void tst_PhoneNumber::localizedCountryName()
{
    QFETCH(QString, locale);
    QFETCH(QString, name);

    QLocale::setDefault(QLocale(locale));
    const PhoneNumberWrapper number(QStringLiteral("+442079460958"), QStringLiteral("FI"), false);
    QCOMPARE(number.localizedCountryName(), name);
    QLocale::setDefault(QLocale::c());
}

// Only the country part of a locale name counts: a three-letter language still yields the country,
// while a language-only or empty name yields an empty region.
void tst_PhoneNumber::regionCodeFromLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("region");

    QTest::newRow("language and country") << "en_GB" << "GB";
    QTest::newRow("three-letter language") << "fil_PH" << "PH";
    QTest::newRow("language only") << "fi" << "";
    QTest::newRow("empty") << "" << "";
}

void tst_PhoneNumber::regionCodeFromLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, region);
    QCOMPARE(PhoneNumberUtilWrapper::regionCodeFromLocale(locale), region);
}

// The C locale is treated as en_US with the exact warning below. A default locale whose language
// has three letters must still give ES, both from the argument-less static call and from an
// instance.
void tst_PhoneNumber::regionCodeFromCurrentLocaleKeepsLongLanguages()
{
    QTest::ignoreMessage(QtWarningMsg, "Specified locale was C, falling back to en_US");
    QCOMPARE(PhoneNumberUtilWrapper::regionCodeFromLocale(QStringLiteral("C")), QStringLiteral("US"));

    QLocale::setDefault(QLocale(QStringLiteral("ast_ES")));
    QCOMPARE(QLocale().name(), QStringLiteral("ast_ES"));
    QCOMPARE(PhoneNumberUtilWrapper::regionCodeFromLocale(), QStringLiteral("ES"));
    QCOMPARE(PhoneNumberUtilWrapper().localeRegionCode(), QStringLiteral("ES"));
    QLocale::setDefault(QLocale::c());
}

// The parser comes back already parsed and without a parent, so the caller owns it and unique_ptr
// deletes it. Its values are read as QObject properties by name.
void tst_PhoneNumber::createParserParsesAtOnce()
{
    const PhoneNumberUtilWrapper util;
    std::unique_ptr<QObject> parser(util.createParser(QStringLiteral("02079460958"), QStringLiteral("GB"), true));
    QVERIFY(!parser->parent());
    QCOMPARE(parser->property("isValid").toBool(), true);
    QCOMPARE(parser->property("formatInternationalOnly").toBool(), true);
    QCOMPARE(parser->property("internationalFormat").toString(), QStringLiteral("+44 20 7946 0958"));
}

QTEST_GUILESS_MAIN(tst_PhoneNumber)
#include "tst_phonenumber.moc"
