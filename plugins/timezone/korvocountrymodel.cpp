/*
 * The model takes the process-wide country list once, sorts it with lessThan and starts with every
 * country shown. The base class's setFilter calls updateFilter, which passes the full and shown
 * lists to updateFilteredList with matches as the test, so rows change one run at a time. indexOf
 * and countryName work on the shown rows, so their results shift as the filter changes.
 */
#include "korvocountrymodel.h"
#include "korvotimezone.h"

#include <algorithm>

KorvoCountryModel::KorvoCountryModel(QObject *parent)
    : KorvoFilteredListModel(parent)
    , m_countries(KorvoTimezone::countryNames())
{
    std::sort(m_countries.begin(), m_countries.end(), lessThan);
    // The copy meets updateFilteredList's rule that the shown list is a subsequence of the full
    // one, in the same order.
    m_filteredCountries = m_countries;
}

int KorvoCountryModel::indexOf(const QString &countryCode) const
{
    // The comparison is an exact byte match, so a code in another case finds no row.
    const QByteArray code = countryCode.toUtf8();
    for (int row = 0; row < m_filteredCountries.size(); ++row) {
        if (m_filteredCountries.at(row).code() == code)
            return row;
    }
    return -1;
}

QString KorvoCountryModel::countryName(int index) const
{
    if (index < 0 || index >= m_filteredCountries.size())
        return QString();
    return m_filteredCountries.at(index).name();
}

int KorvoCountryModel::rowCount(const QModelIndex &parent) const
{
    // A flat list, so any valid parent has no children.
    return parent.isValid() ? 0 : m_filteredCountries.size();
}

QVariant KorvoCountryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_filteredCountries.size())
        return QVariant();

    const KorvoCountry &country = m_filteredCountries.at(index.row());
    switch (role) {
    case CountryNameRole:
        return country.name();
    case CountryCodeRole:
        return QString::fromUtf8(country.code());
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> KorvoCountryModel::roleNames() const
{
    return {
        { CountryNameRole, "countryName" },
        { CountryCodeRole, "countryCode" },
    };
}

bool KorvoCountryModel::lessThan(const KorvoCountry &left, const KorvoCountry &right)
{
    // localeAwareCompare gives 0 for names that are equal in the locale. The code then breaks the
    // tie, and since countryNames yields each code once, no two entries compare equal.
    if (const int byName = QString::localeAwareCompare(left.name(), right.name()))
        return byName < 0;
    return left.code() < right.code();
}

void KorvoCountryModel::updateFilter()
{
    const QString text = filter();
    updateFilteredList(m_countries, m_filteredCountries,
                       [&text](const KorvoCountry &country) { return matches(country, text); });
}

bool KorvoCountryModel::matches(const KorvoCountry &country, const QString &filter)
{
    // An empty filter matches every country on both paths: contains("") is true, and any word
    // starts with "".
    if (country.nameParts().isEmpty())
        return country.name().contains(filter, Qt::CaseInsensitive);
    return country.hasWordStartingWith(filter);
}
