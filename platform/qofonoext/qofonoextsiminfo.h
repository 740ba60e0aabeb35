#ifndef QOFONOEXTSIMINFO_H
#define QOFONOEXTSIMINFO_H

#include <QObject>
#include <QString>

class QOfonoSimManager;

// What the shell shows of the SIM in one modem: its service provider name and subscriber
// identity (IMSI), read from oFono's SimManager through libqofono. Both are empty while the SIM
// is absent or not yet read. The subscriber identity identifies the subscriber: never log it.
class QOfonoExtSimInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString modemPath READ modemPath WRITE setModemPath NOTIFY modemPathChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY validChanged)
    Q_PROPERTY(QString serviceProviderName READ serviceProviderName NOTIFY serviceProviderNameChanged)
    Q_PROPERTY(QString subscriberIdentity READ subscriberIdentity NOTIFY subscriberIdentityChanged)

public:
    explicit QOfonoExtSimInfo(QObject *parent = nullptr);
    ~QOfonoExtSimInfo() override;

    QString modemPath() const;
    void setModemPath(const QString &path);
    bool valid() const;
    QString serviceProviderName() const;
    QString subscriberIdentity() const;

signals:
    void modemPathChanged(const QString &path);
    void validChanged(bool valid);
    void serviceProviderNameChanged(const QString &name);
    void subscriberIdentityChanged(const QString &identity);

private:
    QOfonoSimManager *m_sim;
};

#endif
