#ifndef TIMEZONEINFO_H
#define TIMEZONEINFO_H

#include <QByteArray>
#include <QList>
#include <QString>

// One zone of the system's time-zone table: tzdata's zone.tab, one record per zone with exactly
// one country code. Area and city come from the zone name ("America/Port_of_Spain" is the area
// "America" and the city "Port of Spain"), the country name is its English name for the code,
// and the offset is the zone's standard offset from UTC in seconds, east positive.
class TimeZoneInfo
{
public:
    TimeZoneInfo();

    const QByteArray &name() const { return m_name; }
    const QByteArray &area() const { return m_area; }
    const QByteArray &city() const { return m_city; }
    const QByteArray &countryCode() const { return m_countryCode; }
    const QByteArray &countryName() const { return m_countryName; } // UTF-8
    const QByteArray &comments() const { return m_comments; }
    int offset() const { return m_offset; }
    // False for a default record and for a zone the system has no zone file for.
    bool isValid() const { return m_valid; }

    // The zones of "<zoneInfoDirectory()>/zone.tab", in table order.
    static QList<TimeZoneInfo> systemTimeZones();
    // The zones of "<directory>/zone.tab", in table order; empty when it cannot be read.
    static QList<TimeZoneInfo> systemTimeZones(const QString &directory);
    // The directory of the system's time-zone data: TZDIR when set, else "/usr/share/zoneinfo".
    static QString zoneInfoDirectory();

private:
    static TimeZoneInfo fromTableLine(const QByteArray &line);

    QByteArray m_name;
    QByteArray m_area;
    QByteArray m_city;
    QByteArray m_countryCode;
    QByteArray m_countryName;
    QByteArray m_comments;
    int m_offset = 0;
    bool m_valid = false;
};

#endif
