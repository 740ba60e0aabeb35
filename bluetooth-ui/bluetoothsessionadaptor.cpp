/*
 * Passes each D-Bus method straight to the owning session object, which does its own caller
 * checks.
 */
#include "bluetoothsessionadaptor.h"
#include "bluetoothsession.h"

BluetoothSessionAdaptor::BluetoothSessionAdaptor(BluetoothSession *parent)
    : QDBusAbstractAdaptor(parent)
    , m_session(parent)
{
    // Relays the session's own signals, such as sessionCountChanged, onto the bus.
    setAutoRelaySignals(true);
}

BluetoothSessionAdaptor::~BluetoothSessionAdaptor() = default;

void BluetoothSessionAdaptor::startSession()
{
    m_session->startSession();
}

void BluetoothSessionAdaptor::holdSession()
{
    m_session->holdSession();
}

void BluetoothSessionAdaptor::endSession()
{
    m_session->endSession();
}
