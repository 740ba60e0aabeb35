/*
 * Tests AsYouTypeFormatterWrapper by checking its formatted text, after each prefix of the input,
 * against what libphonenumber's own AsYouTypeFormatter shows for the same digits. The wrapper is
 * driven through setRegionCode and setRawPhoneNumber, and the tests check formattedNumber,
 * lastPosition and the change signals. The cases cover deletion and edits in the middle, layout
 * characters, text with no digits, region changes, characters beyond ASCII and digits of other
 * scripts. typedWithLibrary builds a fresh library formatter on each call, so every reference
 * result starts from an empty state.
 */
#include "asyoutypeformatterwrapper.h"

#include <QSignalSpy>
#include <QtTest>

#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumberutil.h>

#include <memory>

namespace {

// What libphonenumber itself shows after typing `digits` into a fresh formatter, and (for ASCII
// output, where its byte count is the character count) the position it remembers.
QString typedWithLibrary(const QString &region, const QString &digits, int *position = nullptr)
{
    // GetAsYouTypeFormatter hands a new formatter to the caller, and the unique_ptr deletes it on
    // return.
    std::unique_ptr<i18n::phonenumbers::AsYouTypeFormatter> formatter(
        i18n::phonenumbers::PhoneNumberUtil::GetInstance()->GetAsYouTypeFormatter(region.toStdString()));
    std::string output;
    // Each character is fed as its UTF-16 code unit; the tests call this only with ASCII text.
    for (const QChar c : digits)
        formatter->InputDigitAndRememberPosition(c.unicode(), &output);
    if (position)
        *position = formatter->GetRememberedPosition();
    // The library writes UTF-8, which fromStdString decodes.
    return QString::fromStdString(output);
}

} // namespace

class tst_AsYouTypeFormatter : public QObject
{
    Q_OBJECT

private slots:
    void typingFollowsTheLibrary_data();
    void typingFollowsTheLibrary();
    void deletingReformatsTheWholeText();
    void layoutCharactersAreSkipped();
    void textWithNothingToPassClearsAndSignals();
    void regionChangeReformats();
    void lastPositionCountsCharacters_data();
    void lastPositionCountsCharacters();
    void digitsOfAnyScriptTypeAsAsciiDigits_data();
    void digitsOfAnyScriptTypeAsAsciiDigits();
};

void tst_AsYouTypeFormatter::typingFollowsTheLibrary_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("finalText");

    QTest::newRow("GB national") << "GB" << "02079460958" << "020 7946 0958";
    QTest::newRow("plus sign") << "FI" << "+442079460958" << "+44 20 7946 0958";
    QTest::newRow("US national") << "US" << "6502530000" << "(650) 253-0000";
    QTest::newRow("empty region") << "" << "+358401234567" << "+358 40 1234567";
}

void tst_AsYouTypeFormatter::typingFollowsTheLibrary()
{
    QFETCH(QString, region);
    QFETCH(QString, digits);
    QFETCH(QString, finalText);

    AsYouTypeFormatterWrapper formatter;
    formatter.setRegionCode(region);
    QSignalSpy formattedChanged(&formatter, &AsYouTypeFormatterWrapper::formattedNumberChanged);
    QSignalSpy rawChanged(&formatter, &AsYouTypeFormatterWrapper::rawPhoneNumberChanged);

    // Grows the input one character at a time, as if typed, and checks each step against a fresh
    // run of the library.
    for (int length = 1; length <= digits.size(); ++length) {
        formatter.setRawPhoneNumber(digits.left(length));
        QCOMPARE(formatter.formattedNumber(), typedWithLibrary(region, digits.left(length)));
    }
    QCOMPARE(formatter.formattedNumber(), finalText);
    // Each prefix differs from the last, so rawPhoneNumberChanged fires once per character.
    QCOMPARE(rawChanged.count(), digits.size());
    QVERIFY(formattedChanged.count() > 0);
    // The last digit is typed at the end, so its position is the text length, e.g. 13 for "020
    // 7946 0958".
    QCOMPARE(formatter.lastPosition(), finalText.size());
}

void tst_AsYouTypeFormatter::deletingReformatsTheWholeText()
{
    AsYouTypeFormatterWrapper formatter;
    formatter.setRegionCode(QStringLiteral("GB"));
    formatter.setRawPhoneNumber(QStringLiteral("02079460958"));
    // After the last digit is deleted, the result must equal typing the shorter text from scratch,
    // so the whole text is formatted again.
    formatter.setRawPhoneNumber(QStringLiteral("0207946095"));
    QCOMPARE(formatter.formattedNumber(), typedWithLibrary(QStringLiteral("GB"), QStringLiteral("0207946095")));

    // An edit in the middle, too.
    formatter.setRawPhoneNumber(QStringLiteral("0208946095"));
    QCOMPARE(formatter.formattedNumber(), typedWithLibrary(QStringLiteral("GB"), QStringLiteral("0208946095")));
}

void tst_AsYouTypeFormatter::layoutCharactersAreSkipped()
{
    AsYouTypeFormatterWrapper formatter;
    formatter.setRegionCode(QStringLiteral("GB"));
    // Parentheses, blanks and hyphens are skipped, giving the same result as the digits alone.
    formatter.setRawPhoneNumber(QStringLiteral("(020) 7946-0958"));
    QCOMPARE(formatter.formattedNumber(), QStringLiteral("020 7946 0958"));

    // Typing a blank passes nothing: the formatted number stays and does not signal.
    QSignalSpy formattedChanged(&formatter, &AsYouTypeFormatterWrapper::formattedNumberChanged);
    formatter.setRawPhoneNumber(QStringLiteral("(020) 7946-0958 "));
    QCOMPARE(formatter.formattedNumber(), QStringLiteral("020 7946 0958"));
    QCOMPARE(formattedChanged.count(), 0);
}

void tst_AsYouTypeFormatter::textWithNothingToPassClearsAndSignals()
{
    AsYouTypeFormatterWrapper formatter;
    formatter.setRegionCode(QStringLiteral("GB"));
    formatter.setRawPhoneNumber(QStringLiteral("0207"));
    QSignalSpy formattedChanged(&formatter, &AsYouTypeFormatterWrapper::formattedNumberChanged);

    // "--" has no digits, so the formatted number becomes empty and signals once.
    formatter.setRawPhoneNumber(QStringLiteral("--"));
    QCOMPARE(formatter.formattedNumber(), QString());
    QCOMPARE(formattedChanged.count(), 1);

    formatter.setRawPhoneNumber(QString());
    QCOMPARE(formattedChanged.count(), 1); // already empty

    // "1" and then empty text each change the formatted number, bringing the count to 3.
    formatter.setRawPhoneNumber(QStringLiteral("1"));
    formatter.setRawPhoneNumber(QString());
    QCOMPARE(formatter.formattedNumber(), QString());
    QCOMPARE(formattedChanged.count(), 3);
}

void tst_AsYouTypeFormatter::regionChangeReformats()
{
    AsYouTypeFormatterWrapper formatter;
    // The number is set before any region; setting the region formats it with that region and
    // signals once.
    formatter.setRawPhoneNumber(QStringLiteral("6502530000"));
    QSignalSpy regionChanged(&formatter, &AsYouTypeFormatterWrapper::regionCodeChanged);
    QSignalSpy formattedChanged(&formatter, &AsYouTypeFormatterWrapper::formattedNumberChanged);

    formatter.setRegionCode(QStringLiteral("US"));
    QCOMPARE(regionChanged.count(), 1);
    QCOMPARE(formattedChanged.count(), 1);
    QCOMPARE(formatter.formattedNumber(), QStringLiteral("(650) 253-0000"));

    // Setting the same region again emits neither signal.
    formatter.setRegionCode(QStringLiteral("US"));
    QCOMPARE(regionChanged.count(), 1);
    QCOMPARE(formattedChanged.count(), 1);
}

void tst_AsYouTypeFormatter::lastPositionCountsCharacters_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("finalText");

    // Characters beyond ASCII take several bytes in the formatter's output.
    QTest::newRow("letter between digits") << "GB" << "02\u04367" << "02\u04367";
    QTest::newRow("letters at the end") << "US" << "1800\u0436\u00e9" << "1800\u0436\u00e9";
    QTest::newRow("beyond the basic plane") << "GB" << "02\U0001d400" << "02\U0001d400";
}

// The remembered position is that of the last character typed, counted in the characters of
// the formatted text.
void tst_AsYouTypeFormatter::lastPositionCountsCharacters()
{
    QFETCH(QString, region);
    QFETCH(QString, typed);
    QFETCH(QString, finalText);

    AsYouTypeFormatterWrapper formatter;
    formatter.setRegionCode(region);
    // Split into code points so that each step adds a whole character and never half of a
    // surrogate pair.
    const QVector<uint> codePoints = typed.toUcs4();
    for (int length = 1; length <= codePoints.size(); ++length) {
        formatter.setRawPhoneNumber(QString::fromUcs4(codePoints.constData(), length));
        // The position is counted in characters, not UTF-8 bytes: "02ж7" is 4 characters but 5
        // bytes, and "02" followed by U+1D400 is 4 UTF-16 units but 6 bytes.
        QCOMPARE(formatter.lastPosition(), formatter.formattedNumber().size());
    }
    QCOMPARE(formatter.formattedNumber(), finalText);
}

void tst_AsYouTypeFormatter::digitsOfAnyScriptTypeAsAsciiDigits_data()
{
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ascii");

    // libphonenumber 8.12 aborts on a plus sign followed by two digits beyond ASCII.
    QTest::newRow("Arabic-Indic after a plus") << "" << "+\u0669\u0666\u0666\u0665\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667"
                                               << "+966501234567";
    QTest::newRow("Persian after a plus, with a region") << "FI" << "+\u06f3\u06f5\u06f8\u06f4\u06f0\u06f1\u06f2\u06f3\u06f4\u06f5\u06f6\u06f7"
                                                         << "+358401234567";
    QTest::newRow("Devanagari after a plus") << "IN" << "+\u096a\u096a\u0968\u0966\u096d\u096f\u096a\u096c\u0966\u096f\u096b\u096e"
                                             << "+442079460958";
    QTest::newRow("mixed after a plus") << "" << "+4\u06642\u06607" << "+44207";
    QTest::newRow("Arabic-Indic national number") << "EG" << "\u0660\u0661\u0660\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667"
                                                  << "01001234567";
}

void tst_AsYouTypeFormatter::digitsOfAnyScriptTypeAsAsciiDigits()
{
    QFETCH(QString, region);
    QFETCH(QString, typed);
    QFETCH(QString, ascii);

    AsYouTypeFormatterWrapper formatter;
    formatter.setRegionCode(region);
    // Every character in these rows is one UTF-16 unit, so each prefix of typed lines up with the
    // prefix of ascii of the same length, e.g. "+٩" with "+9".
    for (int length = 1; length <= typed.size(); ++length) {
        formatter.setRawPhoneNumber(typed.left(length));
        int position = -1;
        // The wrapper must give the same text and position for these digits as the library gives
        // for their ASCII equivalents.
        QCOMPARE(formatter.formattedNumber(), typedWithLibrary(region, ascii.left(length), &position));
        QCOMPARE(formatter.lastPosition(), position);
    }
}

// QTEST_GUILESS_MAIN runs the tests with a QCoreApplication, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(tst_AsYouTypeFormatter)
#include "tst_asyoutypeformatter.moc"
