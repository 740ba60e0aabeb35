#ifndef BLUETOOTHREQUESTPROXY_H
#define BLUETOOTHREQUESTPROXY_H

#include <QVariant>

// One pending answer to the Bluetooth daemon, whatever type of value it expects.
class BluetoothRequestProxy
{
public:
    virtual ~BluetoothRequestProxy() = default;
    virtual void accept(const QVariant &value) const = 0;
    // Whether the value is a sound answer to this request; others are refused, not sent.
    virtual bool isValidAnswer(const QVariant &) const { return true; }
    virtual void reject() const = 0;
    virtual void cancel() const = 0;
};

#endif
