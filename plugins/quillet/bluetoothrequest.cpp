/*
 * Wraps one daemon request behind an owned proxy: accept, reject and cancel log the device address
 * and forward to it, and the address and type stay fixed from construction.
 */
#include "bluetoothrequest.h"
#include "bluetoothrequestproxy.h"

#include <QDebug>

BluetoothRequest::BluetoothRequest(std::unique_ptr<BluetoothRequestProxy> proxy, const QString &deviceAddress,
                                   Type type, QObject *parent)
    : QObject(parent)
    , m_proxy(std::move(proxy))
    , m_deviceAddress(deviceAddress)
    , m_type(type)
{
}

// Defined here, where BluetoothRequestProxy is complete, so the unique_ptr can delete it.
BluetoothRequest::~BluetoothRequest() = default;

QString BluetoothRequest::deviceAddress() const
{
    return m_deviceAddress;
}

BluetoothRequest::Type BluetoothRequest::type() const
{
    return m_type;
}

bool BluetoothRequest::isValidAnswer(const QVariant &replyValue) const
{
    // accept() does not consult this; for a passkey, for example, "1234567" fails because it
    // exceeds 999999.
    return m_proxy->isValidAnswer(replyValue);
}

void BluetoothRequest::accept(const QVariant &replyValue)
{
    qDebug() << "Accept Bluetooth request from" << m_deviceAddress;
    m_proxy->accept(replyValue);
}

void BluetoothRequest::reject()
{
    qDebug() << "Reject Bluetooth request from" << m_deviceAddress;
    m_proxy->reject();
}

void BluetoothRequest::cancel()
{
    qDebug() << "Cancel Bluetooth request from" << m_deviceAddress;
    m_proxy->cancel();
}
