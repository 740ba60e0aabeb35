#ifndef KORVOTIMEZONELOCALIZER_H
#define KORVOTIMEZONELOCALIZER_H

#include <QObject>
#include <QString>

// The localised country and city of one zone name. QML type "TimezoneLocalizer".
class KorvoTimezoneLocalizer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString timezone READ timezone WRITE setTimezone NOTIFY timezoneChanged)
    Q_PROPERTY(QString country READ country NOTIFY timezoneChanged)
    Q_PROPERTY(QString city READ city NOTIFY timezoneChanged)

public:
    explicit KorvoTimezoneLocalizer(QObject *parent = nullptr);

    QString timezone() const { return m_timezone; }
    // A name that is not a zone of the system's table is logged and ignored.
    void setTimezone(const QString &timezone);
    QString country() const { return m_country; }
    QString city() const { return m_city; }

signals:
    void timezoneChanged();

private:
    QString m_timezone;
    QString m_country;
    QString m_city;
};

#endif
