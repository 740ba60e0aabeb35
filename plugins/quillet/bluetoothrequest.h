#ifndef BLUETOOTHREQUEST_H
#define BLUETOOTHREQUEST_H

#include <QObject>
#include <QVariant>

#include <memory>

class BluetoothRequestProxy;

// A request of the Bluetooth daemon waiting for the user's answer: a pairing step or the
// authorisation of a service, for one device.
class BluetoothRequest : public QObject
{
    Q_OBJECT

public:
    enum Type {
        Pairing = 0,
        ServiceAuthorization = 1,
    };

    BluetoothRequest(std::unique_ptr<BluetoothRequestProxy> proxy, const QString &deviceAddress, Type type,
                     QObject *parent = nullptr);
    ~BluetoothRequest() override;

    QString deviceAddress() const;
    Type type() const;
    // Whether `replyValue` is a sound answer (no empty PIN, no passkey beyond six digits).
    bool isValidAnswer(const QVariant &replyValue) const;

public slots:
    void accept(const QVariant &replyValue = QVariant());
    void reject();
    void cancel();

private:
    std::unique_ptr<BluetoothRequestProxy> m_proxy;
    const QString m_deviceAddress;
    const Type m_type;
};

#endif
