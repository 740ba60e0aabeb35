#include "asyoutypeformatterwrapper.h"

#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumberutil.h>

using i18n::phonenumbers::AsYouTypeFormatter;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

AsYouTypeFormatter *newFormatter(const QString &regionCode)
{
    return PhoneNumberUtil::GetInstance()->GetAsYouTypeFormatter(regionCode.toStdString());
}

// Letters, digits and the dialling symbols reach the formatter; blanks, "-", "(" and the like
// are layout and are skipped.
bool isPassed(uint codePoint)
{
    if (codePoint < 128) {
        const char c = char(codePoint);
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '#' || c == '*' || c == '+' || c == ',' || c == '.';
    }
    return QChar::isLetter(codePoint) || QChar::category(codePoint) == QChar::Number_DecimalDigit;
}

// Decimal digits of every script reach the formatter as ASCII digits, which it treats alike:
// libphonenumber 8.12 aborts the process on a plus sign followed by digits beyond ASCII.
uint asciiDigitOrSelf(uint codePoint)
{
    if (codePoint < 128 || QChar::category(codePoint) != QChar::Number_DecimalDigit)
        return codePoint;
    return '0' + uint(QChar::digitValue(codePoint));
}

// libphonenumber counts positions in bytes of its UTF-8 output; QML counts UTF-16 units.
int utf16Position(const QString &text, int utf8Position)
{
    const QByteArray utf8 = text.toUtf8();
    int end = qBound(0, utf8Position, int(utf8.size()));
    while (end > 0 && end < utf8.size() && (uchar(utf8.at(end)) & 0xc0) == 0x80)
        --end; // inside a character: count up to its start
    return QString::fromUtf8(utf8.constData(), end).size();
}

} // namespace

AsYouTypeFormatterWrapper::AsYouTypeFormatterWrapper(QObject *parent)
    : QObject(parent)
    , m_formatter(newFormatter(QString()))
{
}

AsYouTypeFormatterWrapper::~AsYouTypeFormatterWrapper() = default;

QString AsYouTypeFormatterWrapper::rawPhoneNumber() const
{
    return m_rawPhoneNumber;
}

void AsYouTypeFormatterWrapper::setRawPhoneNumber(const QString &number)
{
    if (number == m_rawPhoneNumber)
        return;

    if (number.startsWith(m_rawPhoneNumber)) {
        QString formatted = m_formattedNumber;
        feed(number.mid(m_rawPhoneNumber.size()), &formatted);
        publish(formatted);
    } else {
        restart(number);
    }
    m_rawPhoneNumber = number;
    emit rawPhoneNumberChanged();
}

QString AsYouTypeFormatterWrapper::regionCode() const
{
    return m_regionCode;
}

void AsYouTypeFormatterWrapper::setRegionCode(const QString &regionCode)
{
    if (regionCode == m_regionCode)
        return;
    m_formatter.reset(newFormatter(regionCode));
    restart(m_rawPhoneNumber);
    m_regionCode = regionCode;
    emit regionCodeChanged();
}

QString AsYouTypeFormatterWrapper::formattedNumber() const
{
    return m_formattedNumber;
}

int AsYouTypeFormatterWrapper::lastPosition() const
{
    return m_lastPosition;
}

// Clears the formatter and the formatted number, then feeds the whole text.
void AsYouTypeFormatterWrapper::restart(const QString &text)
{
    m_formatter->Clear();
    QString formatted;
    feed(text, &formatted);
    publish(formatted);
}

// Passes the text's characters to the formatter; `formatted` becomes the formatter's last
// output when at least one character was passed, and is left alone otherwise.
void AsYouTypeFormatterWrapper::feed(const QString &text, QString *formatted)
{
    std::string output;
    bool passed = false;
    const QVector<uint> codePoints = text.toUcs4();
    for (const uint codePoint : codePoints) {
        if (!isPassed(codePoint))
            continue;
        m_formatter->InputDigitAndRememberPosition(asciiDigitOrSelf(codePoint), &output);
        passed = true;
    }
    if (passed)
        *formatted = QString::fromStdString(output);
}

void AsYouTypeFormatterWrapper::publish(const QString &formatted)
{
    const int position = utf16Position(formatted, m_formatter->GetRememberedPosition());
    if (formatted == m_formattedNumber && position == m_lastPosition)
        return;
    m_formattedNumber = formatted;
    m_lastPosition = position;
    emit formattedNumberChanged();
}
