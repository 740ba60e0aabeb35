/*
 * Keeps a copy of usb_moded's current mode, target mode and list of modes. Three system-bus
 * signals, connected in the constructor, feed it, and so does one asynchronous query at start.
 * handleState keeps event states out of the current mode but forwards every state through
 * stateReported. Reaching the target mode clears the target. setCurrentMode only sends a request;
 * the outcome comes back through the same signals.
 */
#include "usbmoded.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

const char *const UsbModed::Service = "com.meego.usb_moded";
const char *const UsbModed::Path = "/com/meego/usb_moded";
const char *const UsbModed::Interface = "com.meego.usb_moded";

namespace {

// States the daemon reports that are events rather than modes.
bool isEvent(const QString &state)
{
    // Built once. States in this list never become the current mode, but they still reach
    // stateReported.
    static const QStringList events { QStringLiteral("USB connected"), QStringLiteral("USB disconnected"),
                                      QStringLiteral("USB connected dialog show"),
                                      QStringLiteral("mode_requested_show_dialog"),
                                      QStringLiteral("charger_connected"), QStringLiteral("charger_disconnected"),
                                      QStringLiteral("USB connected locked") };
    return events.contains(state);
}

QDBusMessage daemonCall(const char *method)
{
    return QDBusMessage::createMethodCall(QLatin1String(UsbModed::Service), QLatin1String(UsbModed::Path),
                                          QLatin1String(UsbModed::Interface), QLatin1String(method));
}

} // namespace

UsbModed::UsbModed(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    const QString service = QLatin1String(Service), path = QLatin1String(Path), interface = QLatin1String(Interface);
    // The signals are connected before query() runs, so a state sent while the query's reply is
    // pending is still seen. The reply then yields to that state (see the mode_request handler).
    bus.connect(service, path, interface, QStringLiteral("sig_usb_state_ind"), this, SLOT(handleState(QString)));
    bus.connect(service, path, interface, QStringLiteral("sig_usb_target_state_ind"), this, SLOT(handleTargetState(QString)));
    bus.connect(service, path, interface, QStringLiteral("sig_usb_state_error_ind"), this, SLOT(handleError(QString)));
    query();
}

QString UsbModed::currentMode() const { return m_currentMode; }
QString UsbModed::targetMode() const { return m_targetMode; }
QStringList UsbModed::availableModes() const { return m_availableModes; }

void UsbModed::query()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // The watcher is parented to this object and frees itself through deleteLater once its reply
    // has arrived.
    auto *modeWatcher = new QDBusPendingCallWatcher(bus.asyncCall(daemonCall("mode_request")), this);
    connect(modeWatcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QString> reply = *call;
        // The reply is used only while no signal has set a mode yet, because a state that arrived
        // first is newer than this answer.
        if (reply.isValid() && m_currentMode.isEmpty())
            handleState(reply.value());
        call->deleteLater();
    });
    auto *modesWatcher = new QDBusPendingCallWatcher(bus.asyncCall(daemonCall("get_modes")), this);
    connect(modesWatcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QString> reply = *call;
        if (reply.isValid()) {
            // The daemon sends one comma-separated string. For example, "mtp_mode,
            // developer_mode,,charging_only " becomes ["mtp_mode", "developer_mode",
            // "charging_only"]: the empty piece is skipped and the spaces are trimmed.
            QStringList modes = reply.value().split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (QString &mode : modes)
                mode = mode.trimmed();
            // availableModesChanged is emitted only when the list really differs.
            if (modes != m_availableModes) {
                m_availableModes = modes;
                emit availableModesChanged();
            }
        }
        call->deleteLater();
    });
}

void UsbModed::setCurrentMode(const QString &mode)
{
    QDBusMessage call = daemonCall("set_mode");
    // The mode is sent as the call's single string argument.
    call << mode;
    // The reply is not waited for or inspected; the result arrives as a state, target or error
    // signal.
    QDBusConnection::systemBus().asyncCall(call);
}

void UsbModed::handleState(const QString &state)
{
    // Events and repeats of the current mode leave currentMode untouched.
    if (!isEvent(state) && state != m_currentMode) {
        m_currentMode = state;
        emit currentModeChanged();
        // Clearing the target here keeps targetMode non-empty only while a change is still
        // pending.
        if (m_targetMode == state)
            setTargetMode(QString());
    }
    // stateReported is emitted for every state, including events and repeats.
    emit stateReported(state);
}

void UsbModed::handleTargetState(const QString &mode)
{
    // For example, a target of "mtp_mode" while the current mode is already "mtp_mode" gives an
    // empty target, meaning nothing is pending.
    setTargetMode(mode == m_currentMode ? QString() : mode);
}

void UsbModed::setTargetMode(const QString &mode)
{
    // Avoids emitting targetModeChanged for a value that is unchanged.
    if (m_targetMode == mode)
        return;
    m_targetMode = mode;
    emit targetModeChanged();
}

void UsbModed::handleError(const QString &error)
{
    emit errorReported(error);
}
