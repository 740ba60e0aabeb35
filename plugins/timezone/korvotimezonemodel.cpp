/*
 * Keeps every system zone with its current offset cached, sorted once by lessThan when the model
 * is built, and serves the filtered subset as rows through eight roles. updateFilter is the hook
 * of the KorvoFilteredListModel base: it reads the base's filter text and lets updateFilteredList
 * rebuild the filtered list from the full one. timezone() works out the system's own zone on first
 * use and keeps it in a mutable member.
 */
#include "korvotimezonemodel.h"
#include "timezonepaths.h"

#include <QFile>

#include <algorithm>

KorvoTimezoneModel::KorvoTimezoneModel(QObject *parent)
    : KorvoTimezoneModel(QString::fromLatin1(TimezonePaths::Localtime), parent)
{
}

KorvoTimezoneModel::KorvoTimezoneModel(const QString &localtimePath, QObject *parent)
    : KorvoFilteredListModel(parent)
    , m_timezones(KorvoTimezone::timezones())
    , m_localtimePath(localtimePath)
{
    // Each zone works out its current offset once, here; the sort and later copies reuse it.
    for (KorvoTimezone &zone : m_timezones) {
        zone.setUseCachedCurrentOffset(true);
        zone.currentOffset();
    }
    std::sort(m_timezones.begin(), m_timezones.end(), lessThan);
    // With no filter yet, every zone is a row.
    m_filteredTimezones = m_timezones;
}

QString KorvoTimezoneModel::timezone() const
{
    // Only a non-empty name is cached; an empty result is worked out again on each call, so a link
    // that appears later is still found.
    if (!m_timezone.isEmpty())
        return m_timezone;

    // A set TZ wins over the link, and a set but empty TZ counts as UTC.
    if (qEnvironmentVariableIsSet("TZ")) {
        const QString fromEnvironment = qEnvironmentVariable("TZ");
        m_timezone = fromEnvironment.isEmpty() ? QStringLiteral("UTC") : fromEnvironment;
        return m_timezone;
    }

    // The target is empty when the path is not a link. A target of zoneInfoPath() followed by
    // "Europe/Oslo" gives "Europe/Oslo"; a target anywhere else leaves the name empty.
    const QString target = QFile::symLinkTarget(m_localtimePath);
    if (target.startsWith(KorvoTimezone::zoneInfoPath()))
        m_timezone = target.mid(KorvoTimezone::zoneInfoPath().size());
    return m_timezone;
}

int KorvoTimezoneModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invalid root index has rows.
    return parent.isValid() ? 0 : m_filteredTimezones.size();
}

QVariant KorvoTimezoneModel::data(const QModelIndex &index, int role) const
{
    // An index past the filtered list, such as one kept from before a filter change, gives an
    // empty value.
    if (!index.isValid() || index.row() >= m_filteredTimezones.size())
        return QVariant();

    const KorvoTimezone &zone = m_filteredTimezones.at(index.row());
    switch (role) {
    case NameRole:
        return QString::fromUtf8(zone.name());
    case AreaRole:
        return zone.area();
    case CityRole:
        return zone.city();
    case CountryRole:
        return zone.country();
    case OffsetRole:
        return zone.offsetDisplay();
    case CurrentOffsetRole:
        return zone.currentOffsetDisplay();
    case OffsetWithDstOffsetRole:
        return zone.offsetWithDstDisplay();
    case SectionOffsetRole:
        // Integer division truncates toward zero, so with offsets in seconds 19800 (5:30) gives
        // 18000 (5:00) and -12600 (-3:30) gives -10800 (-3:00).
        return KorvoTimezone::offsetDisplay(zone.offset() / 3600 * 3600);
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> KorvoTimezoneModel::roleNames() const
{
    return {
        { NameRole, "name" },
        { AreaRole, "area" },
        { CityRole, "city" },
        { CountryRole, "country" },
        { OffsetRole, "offset" },
        { CurrentOffsetRole, "currentOffset" },
        { OffsetWithDstOffsetRole, "offsetWithDstOffset" },
        { SectionOffsetRole, "sectionOffset" },
    };
}

bool KorvoTimezoneModel::lessThan(const KorvoTimezone &left, const KorvoTimezone &right)
{
    if (left.offset() != right.offset())
        return left.offset() < right.offset();
    if (left.currentOffset() != right.currentOffset())
        return left.currentOffset() < right.currentOffset();
    // localeAwareCompare returns zero only for strings it sorts as equal, and then the next key
    // decides.
    if (const int byCountry = QString::localeAwareCompare(left.country(), right.country()))
        return byCountry < 0;
    if (const int byCity = QString::localeAwareCompare(left.city(), right.city()))
        return byCity < 0;
    return left.name() < right.name();
}

void KorvoTimezoneModel::updateFilter()
{
    // The text is read once here and used for every zone in this update.
    const QString text = filter();
    updateFilteredList(m_timezones, m_filteredTimezones,
                       [&text](const KorvoTimezone &zone) { return matches(zone, text); });
}

bool KorvoTimezoneModel::matches(const KorvoTimezone &zone, const QString &filter)
{
    // An empty filter is contained in every string, so it matches all zones.
    return zone.city().contains(filter, Qt::CaseInsensitive)
        || zone.country().contains(filter, Qt::CaseInsensitive);
}
