#ifndef OFONOERRORNOTIFICATION_H
#define OFONOERRORNOTIFICATION_H

#include <QObject>
#include <QSharedPointer>

class Notification;
class QOfonoExtModemManager;

// Reports the errors that the cellular modem stack signals in one notification, updated for
// each error and withdrawn once the modem manager is valid with no errors. Off unless
// "/desktop/quillet-korvo-home/ofono_error_notification" is true.
class OfonoErrorNotification : public QObject
{
    Q_OBJECT

public:
    explicit OfonoErrorNotification(QObject *parent = nullptr);
    ~OfonoErrorNotification() override;

private:
    void handleModemError(const QString &path, const QString &name, const QString &error);
    void handleValidChanged();
    // The published cellular-error notification, if any; the other listed objects are deleted.
    static Notification *takePublished();

    QSharedPointer<QOfonoExtModemManager> m_modemManager;
};

#endif
