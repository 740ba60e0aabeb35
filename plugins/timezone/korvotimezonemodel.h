#ifndef KORVOTIMEZONEMODEL_H
#define KORVOTIMEZONEMODEL_H

#include "korvofilteredlistmodel.h"
#include "korvotimezone.h"

// The system's time zones, sorted by offset, country and city, filtered by city or country.
// QML type "TimezoneModel".
class KorvoTimezoneModel : public KorvoFilteredListModel
{
    Q_OBJECT
    // The system's own zone; empty while it cannot be determined.
    Q_PROPERTY(QString timezone READ timezone NOTIFY timezoneChanged)

public:
    enum Role {
        NameRole = Qt::UserRole,
        AreaRole,
        CityRole,
        CountryRole,
        OffsetRole,
        CurrentOffsetRole,
        OffsetWithDstOffsetRole,
        SectionOffsetRole,
    };
    Q_ENUM(Role)

    explicit KorvoTimezoneModel(QObject *parent = nullptr);
    // Reads the system zone from `localtimePath` in place of "/etc/localtime".
    KorvoTimezoneModel(const QString &localtimePath, QObject *parent);

    QString timezone() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The rows' order: standard offset, current offset, localised country, localised city,
    // and the zone name last so that no two zones compare equal.
    static bool lessThan(const KorvoTimezone &left, const KorvoTimezone &right);

signals:
    void timezoneChanged();

protected:
    void updateFilter() override;

private:
    // The filter occurs in the city or the country, in any case.
    static bool matches(const KorvoTimezone &zone, const QString &filter);

    QList<KorvoTimezone> m_timezones;
    QList<KorvoTimezone> m_filteredTimezones;
    QString m_localtimePath;
    mutable QString m_timezone;
};

#endif
