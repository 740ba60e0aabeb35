#ifndef BLUETOOTHSESSIONADAPTOR_H
#define BLUETOOTHSESSIONADAPTOR_H

#include <QDBusAbstractAdaptor>

class BluetoothSession;

// The D-Bus face of the session service, interface "com.korvo.Bluetooth"; every method goes
// straight to the session object, which identifies and checks the caller.
class BluetoothSessionAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.korvo.Bluetooth")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"com.korvo.Bluetooth\">\n"
                "    <method name=\"startSession\"/>\n"
                "    <method name=\"holdSession\"/>\n"
                "    <method name=\"endSession\"/>\n"
                "  </interface>\n")

public:
    explicit BluetoothSessionAdaptor(BluetoothSession *parent);
    ~BluetoothSessionAdaptor() override;

public slots:
    void startSession();
    void holdSession();
    void endSession();

private:
    BluetoothSession *m_session;
};

#endif
