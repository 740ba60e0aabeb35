#ifndef KORVOCOUNTRYMODEL_H
#define KORVOCOUNTRYMODEL_H

#include "korvocountry.h"
#include "korvofilteredlistmodel.h"

// The countries of the system's time zones, sorted by localised name, filtered by the start of
// a word of the name. QML type "CountryModel".
class KorvoCountryModel : public KorvoFilteredListModel
{
    Q_OBJECT

public:
    enum Role {
        CountryNameRole = 0,
        CountryCodeRole = 1,
    };
    Q_ENUM(Role)

    explicit KorvoCountryModel(QObject *parent = nullptr);

    // The row of the country with exactly this code, or -1 when no row shows it.
    Q_INVOKABLE int indexOf(const QString &countryCode) const;
    // The localised name of a row; empty outside the rows.
    Q_INVOKABLE QString countryName(int index) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows' order: localised name, and the code last so that no two countries compare equal.
    static bool lessThan(const KorvoCountry &left, const KorvoCountry &right);

protected:
    void updateFilter() override;

private:
    // Names split into words match at the start of a word; names in other scripts anywhere.
    static bool matches(const KorvoCountry &country, const QString &filter);

    QList<KorvoCountry> m_countries;
    QList<KorvoCountry> m_filteredCountries;
};

#endif
