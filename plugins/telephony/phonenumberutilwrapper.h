#ifndef PHONENUMBERUTILWRAPPER_H
#define PHONENUMBERUTILWRAPPER_H

#include <QObject>

// Region codes from locale names, and parsers for QML.
class PhoneNumberUtilWrapper : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString localeRegionCode READ localeRegionCode CONSTANT FINAL)

public:
    explicit PhoneNumberUtilWrapper(QObject *parent = nullptr);

    // A new parser without parent: the caller (the QML engine) owns it.
    Q_INVOKABLE QObject *createParser(const QString &number, const QString &defaultRegion,
                                      bool internationalOnly = false) const;

    // The country part of a locale name ("GB" for "en_GB"), empty when it has none. "C" is
    // taken as "en_US".
    Q_INVOKABLE static QString regionCodeFromLocale(const QString &localeName);
    // The same for the current locale.
    Q_INVOKABLE static QString regionCodeFromLocale();

    QString localeRegionCode() const;
};

#endif
