#include "korvotimezone.h"
#include "korvocountry.h"
#include "timezonepaths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>
#include <QTimeZone>

namespace {

// The catalogue id of a platform name: "components_timezone-" + "Port of Spain" is
// "components_timezone-Port_of_Spain", "St. John's" gives "St_John's".
QByteArray translationId(const char *prefix, const QByteArray &rawName)
{
    QByteArray id = prefix + rawName;
    id.replace("&", "and");
    id.replace(' ', '_');
    id.replace("(", "");
    id.replace(")", "");
    id.replace(".", "");
    id.replace('/', '-');
    return id;
}

// The translation of the name, or the platform's own (UTF-8) text when there is none.
QString localisedName(const char *prefix, const QByteArray &rawName)
{
    const QByteArray id = translationId(prefix, rawName);
    const QString translated = qtTrId(id.constData());
    return translated == QString::fromUtf8(id) ? QString::fromUtf8(rawName) : translated;
}

// Fills "%1", "%2", ... with `values`. A catalogue text that lacks a placeholder (or an id left
// untranslated) is returned as it is, where QString::arg would warn on every call.
QString filledIn(QString text, std::initializer_list<QString> values)
{
    int number = 0;
    for (const QString &value : values)
        text.replace(QLatin1Char('%') + QString::number(++number), value);
    return text;
}

} // namespace

KorvoTimezone::KorvoTimezone(const TimeZoneInfo &info)
    : m_info(info)
    , m_area(localisedName("components_timezone-area-", info.area()))
    , m_city(localisedName("components_timezone-", info.city()))
    , m_country(localisedName("components_timezone-country-", info.countryName()))
{
}

int KorvoTimezone::currentOffset() const
{
    if (m_useCachedCurrentOffset && m_hasCachedCurrentOffset)
        return m_cachedCurrentOffset;

    // QTimeZone reads the same zone files as the C library, without switching the process's
    // TZ variable, which every other thread may be reading.
    int offset = m_info.offset();
    if (isValid()) {
        const QTimeZone zone(m_info.name());
        if (zone.isValid())
            offset = zone.offsetFromUtc(QDateTime::currentDateTimeUtc());
    }
    m_cachedCurrentOffset = offset;
    m_hasCachedCurrentOffset = true;
    return offset;
}

void KorvoTimezone::setUseCachedCurrentOffset(bool useCached)
{
    m_useCachedCurrentOffset = useCached;
}

QString KorvoTimezone::offsetDisplay() const
{
    return offsetDisplay(offset());
}

QString KorvoTimezone::currentOffsetDisplay() const
{
    return offsetDisplay(currentOffset());
}

QString KorvoTimezone::offsetWithDstDisplay() const
{
    const int current = currentOffset();
    if (current == offset())
        return offsetDisplay();
    //% "UTC%1 (daylight saving time UTC%2)"
    return filledIn(qtTrId("components_timezone-UTC_offset_with_DST"),
                    { offsetString(offset()), offsetString(current) });
}

QString KorvoTimezone::offsetString(int seconds)
{
    const int magnitude = qAbs(seconds);
    const int minutes = magnitude % 3600 / 60;
    return (seconds < 0 ? QLatin1Char('-') : QLatin1Char('+')) + QString::number(magnitude / 3600)
        + (minutes < 10 ? QLatin1String(":0") : QLatin1String(":")) + QString::number(minutes);
}

QString KorvoTimezone::offsetDisplay(int seconds)
{
    //% "UTC%1"
    return filledIn(qtTrId("components_timezone-UTC"), { offsetString(seconds) });
}

QString KorvoTimezone::zoneInfoPath()
{
    return QString::fromLatin1(TimezonePaths::ZoneInfoDirectory);
}

QList<KorvoTimezone> KorvoTimezone::timezones()
{
    // An empty platform table is asked again at the next call.
    static QList<KorvoTimezone> zones;
    if (zones.isEmpty()) {
        const QList<TimeZoneInfo> table = TimeZoneInfo::systemTimeZones();
        for (const TimeZoneInfo &info : table)
            zones.append(KorvoTimezone(info));
    }
    return zones;
}

QList<KorvoCountry> KorvoTimezone::countryNames()
{
    static QList<KorvoCountry> countries;
    if (countries.isEmpty()) {
        QSet<QByteArray> seen;
        const QList<KorvoTimezone> zones = timezones();
        for (const KorvoTimezone &zone : zones) {
            if (seen.contains(zone.countryCode()))
                continue;
            seen.insert(zone.countryCode());
            countries.append(KorvoCountry(zone.countryCode(), zone.country()));
        }
    }
    return countries;
}
