/*
 * Looks up a zone name in the table that KorvoTimezone::timezones() returns and keeps that zone's
 * localised country and city. The name, country and city properties change together under the one
 * timezoneChanged signal.
 */
#include "korvotimezonelocalizer.h"
#include "korvotimezone.h"

#include <QDebug>

KorvoTimezoneLocalizer::KorvoTimezoneLocalizer(QObject *parent)
    : QObject(parent)
{
}

void KorvoTimezoneLocalizer::setTimezone(const QString &timezone)
{
    // An unchanged name returns before the table is searched, so no signal is emitted.
    if (timezone == m_timezone)
        return;

    // Zone names are byte arrays, so the QString is compared in its UTF-8 form.
    const QByteArray name = timezone.toUtf8();
    const QList<KorvoTimezone> zones = KorvoTimezone::timezones();
    const auto zone = std::find_if(zones.cbegin(), zones.cend(),
                                   [&name](const KorvoTimezone &zone) { return zone.name() == name; });
    if (zone == zones.cend()) {
        qWarning().noquote() << "Unable to find timezone" << timezone;
        return;
    }

    m_timezone = timezone;
    m_country = zone->country();
    m_city = zone->city();
    emit timezoneChanged();
}
