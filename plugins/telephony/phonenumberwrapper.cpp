/*
 * Wraps one libphonenumber parse of a raw number against a default region for QML. Each setter
 * that affects parsing stores its value, emits its own change signal and then calls reparse().
 * reparse() rebuilds the held PhoneNumber and the validity flag and emits phoneNumberParsed. The
 * formatting and region getters compute their results from that held number on each call.
 */
#include "phonenumberwrapper.h"

#include <QLocale>

#include <phonenumbers/phonenumber.pb.h>
#include <phonenumbers/phonenumberutil.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

QString fromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

QString fromUnicode(const icu::UnicodeString &text)
{
    // ICU stores UTF-16 text like QString does, so the code units are copied across without
    // conversion.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

PhoneNumberWrapper::PhoneNumberWrapper(QObject *parent)
    : QObject(parent)
    , m_number(new PhoneNumber)
{
}

PhoneNumberWrapper::PhoneNumberWrapper(const QString &number, const QString &defaultRegion,
                                       bool internationalOnly, QObject *parent)
    : QObject(parent)
    , m_rawPhoneNumber(number)
    , m_defaultRegionCode(defaultRegion)
    , m_formatInternationalOnly(internationalOnly)
    , m_number(new PhoneNumber)
{
    // Parsed at once, so a parser created from QML answers straight away; the default constructor
    // leaves the number empty without parsing.
    reparse();
}

PhoneNumberWrapper::~PhoneNumberWrapper() = default;

QString PhoneNumberWrapper::rawPhoneNumber() const
{
    return m_rawPhoneNumber;
}

void PhoneNumberWrapper::setRawPhoneNumber(const QString &number)
{
    if (number == m_rawPhoneNumber)
        return;
    m_rawPhoneNumber = number;
    emit rawPhoneNumberChanged();
    reparse();
}

void PhoneNumberWrapper::resetRawPhoneNumber()
{
    setRawPhoneNumber(QString());
}

QString PhoneNumberWrapper::defaultRegionCode() const
{
    return m_defaultRegionCode;
}

void PhoneNumberWrapper::setDefaultRegionCode(const QString &region)
{
    if (region == m_defaultRegionCode)
        return;
    m_defaultRegionCode = region;
    emit defaultRegionCodeChanged();
    reparse();
}

void PhoneNumberWrapper::resetDefaultRegionCode()
{
    setDefaultRegionCode(QString());
}

bool PhoneNumberWrapper::formatInternationalOnly() const
{
    return m_formatInternationalOnly;
}

void PhoneNumberWrapper::setFormatInternationalOnly(bool internationalOnly)
{
    if (internationalOnly == m_formatInternationalOnly)
        return;
    m_formatInternationalOnly = internationalOnly;
    emit formatInternationalOnlyChanged();
    // formattedNumber depends on it; nothing else does, so there is nothing to parse again.
    if (m_valid)
        emit phoneNumberParsed();
}

void PhoneNumberWrapper::reparse()
{
    // libphonenumber leaves the previous result in the number when a parse fails, so start
    // from a clean one: regionCode() and isValidForRegion() must describe this input only.
    m_number->Clear();
    m_valid = false;
    // Without both text and a region nothing is parsed, and the number stays empty and invalid.
    if (!m_rawPhoneNumber.isEmpty() && !m_defaultRegionCode.isEmpty()) {
        const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
        const auto error = util->ParseAndKeepRawInput(m_rawPhoneNumber.toStdString(),
                                                      m_defaultRegionCode.toStdString(), m_number.get());
        // Valid only when parsing succeeds and the number is both possible in length and valid for
        // its numbering plan.
        m_valid = error == PhoneNumberUtil::NO_PARSING_ERROR && util->IsPossibleNumber(*m_number)
            && util->IsValidNumber(*m_number);
    }
    // Emitted after every parse, failed ones included, so bindings to the getters refresh.
    emit phoneNumberParsed();
}

bool PhoneNumberWrapper::isValid() const
{
    return m_valid;
}

QString PhoneNumberWrapper::format(int format) const
{
    // An invalid number formats to an empty string rather than to whatever the held number
    // contains.
    if (!m_valid)
        return QString();
    std::string formatted;
    // format must be a libphonenumber PhoneNumberFormat value; the cast does not check it.
    PhoneNumberUtil::GetInstance()->Format(*m_number, PhoneNumberUtil::PhoneNumberFormat(format), &formatted);
    return fromStd(formatted);
}

QString PhoneNumberWrapper::nationalFormat() const
{
    return format(PhoneNumberUtil::NATIONAL);
}

QString PhoneNumberWrapper::internationalFormat() const
{
    return format(PhoneNumberUtil::INTERNATIONAL);
}

QString PhoneNumberWrapper::regionCode() const
{
    std::string region;
    // Read from the held number even when it is not valid; after a failed or skipped parse it
    // describes the cleared number.
    PhoneNumberUtil::GetInstance()->GetRegionCodeForNumber(*m_number, &region);
    return fromStd(region);
}

QString PhoneNumberWrapper::localizedCountryName() const
{
    if (!m_valid || m_defaultRegionCode.isEmpty())
        return QString();
    const QString region = regionCode();
    if (region.isEmpty())
        return QString();
    // A locale with only a country names the region. Its display name comes in the language of the
    // current default locale, so "DE" under en_GB gives "Germany".
    const icu::Locale country("", region.toLatin1().constData());
    const icu::Locale displayLocale(QLocale().name().toLatin1().constData());
    icu::UnicodeString name;
    country.getDisplayCountry(displayLocale, name);
    return fromUnicode(name);
}

QString PhoneNumberWrapper::formattedNumber() const
{
    // Whatever cannot be formatted is shown as typed.
    if (!m_valid)
        return m_rawPhoneNumber;
    switch (countryCodeSource()) {
    // A number typed with its country code, with or without "+", is shown in international format.
    // One completed from the default region is shown in national format unless international-only
    // is set. One dialled with an international prefix stays as typed.
    case CountryCodeSourceNumberWithPlusSign:
    case CountryCodeSourceNumberWithoutPlusSign:
        return internationalFormat();
    case CountryCodeSourceDefaultCountry:
        return m_formatInternationalOnly ? m_rawPhoneNumber : nationalFormat();
    default:
        return m_rawPhoneNumber;
    }
}

int PhoneNumberWrapper::countryCodeSource() const
{
    // Maps libphonenumber's source values to this class's own constants, so QML need not know the
    // protobuf enum.
    switch (m_number->country_code_source()) {
    case PhoneNumber::FROM_NUMBER_WITH_PLUS_SIGN:
        return CountryCodeSourceNumberWithPlusSign;
    case PhoneNumber::FROM_NUMBER_WITHOUT_PLUS_SIGN:
        return CountryCodeSourceNumberWithoutPlusSign;
    case PhoneNumber::FROM_NUMBER_WITH_IDD:
        return CountryCodeSourceNumberWithInternationalDirectDial;
    case PhoneNumber::FROM_DEFAULT_COUNTRY:
        return CountryCodeSourceDefaultCountry;
    default:
        return CountryCodeSourceUnspecified;
    }
}

bool PhoneNumberWrapper::isValidForRegion(const QString &regionCode) const
{
    return PhoneNumberUtil::GetInstance()->IsValidNumberForRegion(*m_number, regionCode.toStdString());
}
