/*
 * Keeps an integer cover status and broadcasts each change as a session bus signal before
 * notifying QML. Setting the value it already holds sends nothing.
 */
#include "covercontrol.h"

#include <QDBusConnection>
#include <QDBusMessage>

CoverControl::CoverControl(QObject *parent)
    : QObject(parent)
{
}

CoverControl::~CoverControl() = default;

int CoverControl::status() const
{
    return m_status;
}

void CoverControl::setStatus(int status)
{
    if (m_status == status)
        return;
    m_status = status;

    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/korvo/quillet"), QStringLiteral("com.korvo.quillet"),
                                                     QStringLiteral("coverstatus"));
    signal << qint32(status);
    // A failed send is only logged; the status still takes the new value and statusChanged is
    // still emitted.
    if (!QDBusConnection::sessionBus().send(signal))
        qWarning("void CoverControl::setStatus(int) Unable to send signal com.korvo.quillet.coverstatus: %d", status);
    emit statusChanged();
}
