#ifndef BLUETOOTHREQUESTPROXYIMPL_H
#define BLUETOOTHREQUESTPROXYIMPL_H

#include "bluetoothrequestproxy.h"

#include <BluezQt/Request>

#include <QString>

// The daemon's request of type T behind the common proxy: PIN strings, passkey numbers, or a
// plain yes (void).
template<typename T>
class BluetoothRequestProxyImpl : public BluetoothRequestProxy
{
public:
    explicit BluetoothRequestProxyImpl(const BluezQt::Request<T> &request)
        : m_request(request)
    {
    }

    void accept(const QVariant &value) const override;
    bool isValidAnswer(const QVariant &) const override { return true; }
    void reject() const override { m_request.reject(); }
    void cancel() const override { m_request.cancel(); }

private:
    BluezQt::Request<T> m_request;
};

// A PIN must not be empty.
template<>
inline bool BluetoothRequestProxyImpl<QString>::isValidAnswer(const QVariant &value) const
{
    return !value.toString().isEmpty();
}

// A passkey is a number of at most six decimal digits.
template<>
inline bool BluetoothRequestProxyImpl<quint32>::isValidAnswer(const QVariant &value) const
{
    bool ok = false;
    const qlonglong passkey = value.toString().trimmed().toLongLong(&ok);
    return ok && passkey >= 0 && passkey <= 999999;
}

template<>
inline void BluetoothRequestProxyImpl<QString>::accept(const QVariant &value) const
{
    m_request.accept(value.toString());
}

template<>
inline void BluetoothRequestProxyImpl<quint32>::accept(const QVariant &value) const
{
    m_request.accept(value.toUInt());
}

template<>
inline void BluetoothRequestProxyImpl<void>::accept(const QVariant &) const
{
    m_request.accept();
}

#endif
