/*
 * Offers QML static helpers that derive a region code from a locale name through ICU, and a
 * factory for parsers that QML then owns.
 */
#include "phonenumberutilwrapper.h"

#include "phonenumberwrapper.h"

#include <QLocale>
#include <QQmlEngine>

#include <unicode/locid.h>

PhoneNumberUtilWrapper::PhoneNumberUtilWrapper(QObject *parent)
    : QObject(parent)
{
}

QObject *PhoneNumberUtilWrapper::createParser(const QString &number, const QString &defaultRegion,
                                              bool internationalOnly) const
{
    auto *parser = new PhoneNumberWrapper(number, defaultRegion, internationalOnly);
    // The QML engine may delete the parser once no script references it.
    QQmlEngine::setObjectOwnership(parser, QQmlEngine::JavaScriptOwnership);
    return parser;
}

QString PhoneNumberUtilWrapper::regionCodeFromLocale(const QString &localeName)
{
    QString name = localeName;
    if (name == QLatin1String("C")) {
        qWarning("Specified locale was C, falling back to en_US");
        name = QStringLiteral("en_US");
    }
    // ICU splits the name: "en_GB" gives the country "GB", and "de" alone gives an empty country.
    const icu::Locale locale(name.toLatin1().constData());
    return QString::fromLatin1(locale.getCountry());
}

QString PhoneNumberUtilWrapper::regionCodeFromLocale()
{
    // The whole name: three-letter languages ("fil_PH") carry their region past five characters.
    return regionCodeFromLocale(QLocale().name());
}

QString PhoneNumberUtilWrapper::localeRegionCode() const
{
    // Reads the current default locale on each call.
    return regionCodeFromLocale();
}
