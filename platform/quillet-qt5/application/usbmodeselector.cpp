/*
 * Turns the states forwarded by the UsbModed it owns into dialog visibility and user
 * notifications, and turns that client's target mode into preparingMode. Errors pass straight
 * through to showError. The dialog opens only on the two dialog states. It closes on disconnection
 * or on a mode that has a notification.
 */
#include "usbmodeselector.h"

#include "usbmoded.h"

#include <QHash>

USBModeSelector::USBModeSelector(QObject *parent)
    : QObject(parent)
    , m_usbModed(new UsbModed(this))
{
    // Listeners may queue the notification signal.
    qRegisterMetaType<USBModeSelector::Notification>();
    connect(m_usbModed, &UsbModed::stateReported, this, &USBModeSelector::handleState);
    connect(m_usbModed, &UsbModed::errorReported, this, &USBModeSelector::showError);
    connect(m_usbModed, &UsbModed::targetModeChanged, this, [this] {
        // The dialog and the reminders speak of modes without the daemon's "_mode" suffix.
        QString mode = m_usbModed->targetMode();
        // For example, "mtp_mode" loses five characters and becomes "mtp", while "charging_only"
        // stays as it is. An empty target gives an empty preparingMode.
        if (mode.endsWith(QLatin1String("_mode")))
            mode.chop(5);
        setPreparingMode(mode);
    });
}

USBModeSelector::~USBModeSelector() = default;

bool USBModeSelector::windowVisible() const
{
    return m_windowVisible;
}

QString USBModeSelector::preparingMode() const
{
    return m_preparingMode;
}

UsbModed *USBModeSelector::getUsbModed() const
{
    return m_usbModed;
}

int USBModeSelector::modeNotification(const QString &mode)
{
    // Both charging modes share Charging. Any name not listed here, such as the event "USB
    // connected", yields -1.
    static const QHash<QString, int> notifications {
        { QStringLiteral("charging_only"), Charging }, { QStringLiteral("dedicated_charger"), Charging },
        { QStringLiteral("connection_sharing"), ConnectionSharing }, { QStringLiteral("mtp_mode"), MTP },
        { QStringLiteral("mass_storage"), MassStorage }, { QStringLiteral("developer_mode"), Developer },
        { QStringLiteral("pc_suite"), PCSuite }, { QStringLiteral("adb_mode"), Adb },
        { QStringLiteral("diag_mode"), Diag }, { QStringLiteral("host_mode"), Host },
    };
    return notifications.value(mode, -1);
}

void USBModeSelector::setWindowVisible(bool visible)
{
    if (m_windowVisible == visible)
        return;
    m_windowVisible = visible;
    emit windowVisibleChanged();
}

void USBModeSelector::setMode(const QString &mode)
{
    m_usbModed->setCurrentMode(mode);
}

void USBModeSelector::handleState(const QString &state)
{
    // The dialog states are checked before the mode lookup. Neither of them is in the mode table
    // anyway.
    if (state == QLatin1String("USB connected dialog show") || state == QLatin1String("mode_requested_show_dialog")) {
        setWindowVisible(true);
    } else if (state == QLatin1String("USB disconnected")) {
        setWindowVisible(false);
        // Disconnecting clears preparingMode even when the daemon's target mode does not change.
        setPreparingMode(QString());
        emit showNotification(Disconnected);
    } else if (state == QLatin1String("USB connected locked")) {
        emit showNotification(Locked);
    } else if (const int notification = modeNotification(state); notification >= 0) {
        setWindowVisible(false);
        emit showNotification(Notification(notification));
    }
}

void USBModeSelector::setPreparingMode(const QString &mode)
{
    // Avoids emitting preparingModeChanged for a value that is unchanged.
    if (m_preparingMode == mode)
        return;
    m_preparingMode = mode;
    emit preparingModeChanged(mode);
}
