#ifndef KORVOTIMEZONE_H
#define KORVOTIMEZONE_H

#include "timezoneinfo.h"

#include <QList>
#include <QString>

class KorvoCountry;

// One time zone of the system's table with its localised area, city and country names and its
// offsets from UTC. A copyable value; two zones are equal when their names are.
class KorvoTimezone
{
public:
    explicit KorvoTimezone(const TimeZoneInfo &info = TimeZoneInfo());

    bool isValid() const { return m_info.isValid(); }
    const QByteArray &name() const { return m_info.name(); }
    const QByteArray &countryCode() const { return m_info.countryCode(); }
    const QByteArray &comments() const { return m_info.comments(); }
    int offset() const { return m_info.offset(); }

    const QString &area() const { return m_area; }
    const QString &city() const { return m_city; }
    const QString &country() const { return m_country; }

    // The offset in force now, daylight saving time included; the standard offset for an
    // invalid zone. With the cache on, it is computed once for this copy.
    int currentOffset() const;
    void setUseCachedCurrentOffset(bool useCached);

    QString offsetDisplay() const;
    QString currentOffsetDisplay() const;
    // The plain offset display when no daylight saving time is in force, else both offsets.
    QString offsetWithDstDisplay() const;

    // "+5:30", "-3:30", "+0:00".
    static QString offsetString(int seconds);
    // The translation of "components_timezone-UTC" filled with offsetString(seconds).
    static QString offsetDisplay(int seconds);
    static QString zoneInfoPath();

    // Process-wide lists, built on first use and kept for the life of the process.
    static QList<KorvoTimezone> timezones();
    // One entry per country code, in the order of the codes' first zones in timezones().
    static QList<KorvoCountry> countryNames();

    bool operator==(const KorvoTimezone &other) const { return name() == other.name(); }
    bool operator!=(const KorvoTimezone &other) const { return !(*this == other); }

private:
    TimeZoneInfo m_info;
    QString m_area;
    QString m_city;
    QString m_country;
    mutable int m_cachedCurrentOffset = 0;
    mutable bool m_hasCachedCurrentOffset = false;
    bool m_useCachedCurrentOffset = false;
};

#endif
