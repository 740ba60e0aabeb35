/*
 * A QML object that holds a raw number, a default region and an international-only flag as
 * writable properties, and exposes read-only results derived from them. The results are validity,
 * two formats, region, country name, formatted number and country code source. All of them share
 * phoneNumberParsed as their notify signal. The parsed number is owned through m_number. Its type
 * is only forward-declared, so this header needs no libphonenumber include.
 */
#ifndef PHONENUMBERWRAPPER_H
#define PHONENUMBERWRAPPER_H

#include <QObject>

#include <memory>

namespace i18n { namespace phonenumbers { class PhoneNumber; } }

// One telephone number parsed against a default region, with its formats and validity.
class PhoneNumberWrapper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString rawPhoneNumber READ rawPhoneNumber WRITE setRawPhoneNumber RESET resetRawPhoneNumber NOTIFY rawPhoneNumberChanged FINAL)
    Q_PROPERTY(QString defaultRegionCode READ defaultRegionCode WRITE setDefaultRegionCode RESET resetDefaultRegionCode NOTIFY defaultRegionCodeChanged FINAL)
    Q_PROPERTY(bool formatInternationalOnly READ formatInternationalOnly WRITE setFormatInternationalOnly NOTIFY formatInternationalOnlyChanged FINAL)
    Q_PROPERTY(bool isValid READ isValid NOTIFY phoneNumberParsed FINAL)
    Q_PROPERTY(QString nationalFormat READ nationalFormat NOTIFY phoneNumberParsed FINAL)
    Q_PROPERTY(QString internationalFormat READ internationalFormat NOTIFY phoneNumberParsed FINAL)
    Q_PROPERTY(QString regionCode READ regionCode NOTIFY phoneNumberParsed FINAL)
    Q_PROPERTY(QString localizedCountryName READ localizedCountryName NOTIFY phoneNumberParsed FINAL)
    Q_PROPERTY(QString formattedNumber READ formattedNumber NOTIFY phoneNumberParsed FINAL)
    Q_PROPERTY(int countryCodeSource READ countryCodeSource NOTIFY phoneNumberParsed FINAL)

public:
    // countryCodeSource() is declared as a plain int. Q_ENUM registers these names with the
    // meta-object, so QML can compare against them by name instead of by number.
    enum CountryCodeSource {
        CountryCodeSourceUnspecified = 0,
        CountryCodeSourceNumberWithPlusSign = 1,
        CountryCodeSourceNumberWithoutPlusSign = 2,
        CountryCodeSourceNumberWithInternationalDirectDial = 3,
        CountryCodeSourceDefaultCountry = 4
    };
    Q_ENUM(CountryCodeSource)

    explicit PhoneNumberWrapper(QObject *parent = nullptr);
    PhoneNumberWrapper(const QString &number, const QString &defaultRegion, bool internationalOnly,
                       QObject *parent = nullptr);
    // Declared out of line rather than defaulted here, because destroying a unique_ptr needs the
    // complete PhoneNumber type, which this header never sees.
    ~PhoneNumberWrapper() override;

    QString rawPhoneNumber() const;
    void setRawPhoneNumber(const QString &number);
    void resetRawPhoneNumber();

    QString defaultRegionCode() const;
    void setDefaultRegionCode(const QString &region);
    void resetDefaultRegionCode();

    bool formatInternationalOnly() const;
    void setFormatInternationalOnly(bool internationalOnly);

    bool isValid() const;
    QString nationalFormat() const;
    QString internationalFormat() const;
    QString regionCode() const;
    QString localizedCountryName() const;
    QString formattedNumber() const;
    int countryCodeSource() const;

    // Callable from QML with a region argument, unlike the isValid property, which takes none.
    Q_INVOKABLE bool isValidForRegion(const QString &regionCode) const;

signals:
    void rawPhoneNumberChanged();
    void defaultRegionCodeChanged();
    void formatInternationalOnlyChanged();
    // One signal for all seven derived properties, so a binding on any of them is re-evaluated
    // whenever it fires, even if its own value did not change.
    void phoneNumberParsed();

private:
    void reparse();
    QString format(int format) const;

    QString m_rawPhoneNumber;
    QString m_defaultRegionCode;
    bool m_formatInternationalOnly = false;
    bool m_valid = false;
    // Owned solely by this object through unique_ptr, so it is freed with the wrapper.
    std::unique_ptr<i18n::phonenumbers::PhoneNumber> m_number;
};

#endif
