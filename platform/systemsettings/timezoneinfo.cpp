#include "timezoneinfo.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>

namespace {

const char DefaultZoneInfoDirectory[] = "/usr/share/zoneinfo";

// The English name ICU gives a region code ("GB" is "United Kingdom"), as UTF-8. Only the name
// comes from ICU: its built-in zone data is older than the system's tzdata.
QByteArray englishCountryName(const QByteArray &code)
{
    icu::UnicodeString name;
    icu::Locale("", code.constData()).getDisplayCountry(icu::Locale::getEnglish(), name);
    std::string utf8;
    name.toUTF8String(utf8);
    return QByteArray::fromStdString(utf8);
}

// The lowest offset in force over the coming year. That is the winter offset even for zones
// whose daylight saving time is negative (Europe/Dublin), where the zone's own notion of its
// standard offset is the summer one.
int standardOffset(const QTimeZone &zone)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    int lowest = zone.offsetFromUtc(now);
    const QTimeZone::OffsetDataList transitions = zone.transitions(now, now.addYears(1));
    for (const QTimeZone::OffsetData &transition : transitions)
        lowest = qMin(lowest, transition.offsetFromUtc);
    return lowest;
}

QByteArray withBlanks(QByteArray namePart)
{
    return namePart.replace('_', ' ');
}

} // namespace

TimeZoneInfo::TimeZoneInfo() = default;

QString TimeZoneInfo::zoneInfoDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("TZDIR");
    return fromEnvironment.isEmpty() ? QString::fromLatin1(DefaultZoneInfoDirectory) : fromEnvironment;
}

QList<TimeZoneInfo> TimeZoneInfo::systemTimeZones()
{
    return systemTimeZones(zoneInfoDirectory());
}

QList<TimeZoneInfo> TimeZoneInfo::systemTimeZones(const QString &directory)
{
    QList<TimeZoneInfo> zones;
    QFile table(directory + QLatin1String("/zone.tab"));
    if (!table.open(QIODevice::ReadOnly)) {
        qWarning("Cannot read the time-zone table %s: %s", qPrintable(table.fileName()),
                 qPrintable(table.errorString()));
        return zones;
    }

    QHash<QByteArray, QByteArray> countryNames;
    while (!table.atEnd()) {
        TimeZoneInfo zone = fromTableLine(table.readLine());
        if (zone.m_name.isEmpty())
            continue;
        auto countryName = countryNames.find(zone.m_countryCode);
        if (countryName == countryNames.end())
            countryName = countryNames.insert(zone.m_countryCode, englishCountryName(zone.m_countryCode));
        zone.m_countryName = countryName.value();
        zones.append(zone);
    }
    return zones;
}

// A line holds the country code, the coordinates, the zone name and optional comments,
// separated by tabs. Comment lines, blank lines and lines lacking a column give a record
// without a name.
TimeZoneInfo TimeZoneInfo::fromTableLine(const QByteArray &line)
{
    TimeZoneInfo zone;
    const QByteArray trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith('#'))
        return zone;
    const QList<QByteArray> columns = trimmed.split('\t');
    if (columns.size() < 3 || columns.at(0).isEmpty() || columns.at(2).isEmpty())
        return zone;

    zone.m_countryCode = columns.at(0);
    zone.m_name = columns.at(2);
    zone.m_comments = columns.mid(3).join('\t');
    const int slash = zone.m_name.indexOf('/');
    zone.m_area = withBlanks(zone.m_name.left(qMax(slash, 0)));
    zone.m_city = withBlanks(zone.m_name.mid(slash + 1));

    const QTimeZone timeZone(zone.m_name);
    zone.m_valid = timeZone.isValid();
    if (zone.m_valid)
        zone.m_offset = standardOffset(timeZone);
    return zone;
}
