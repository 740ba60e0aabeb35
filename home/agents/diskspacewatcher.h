#ifndef DISKSPACEWATCHER_H
#define DISKSPACEWATCHER_H

#include <QHash>
#include <QObject>

class NotificationManager;

// Warns with one notification while the platform's disk monitor reports low space on any of the
// paths it watches, and withdraws it once every path is back to normal.
class DiskSpaceWatcher : public QObject
{
    Q_OBJECT

public:
    enum State { Undefined = -1, Normal = 0, Warning = 1 };
    Q_ENUM(State)

    explicit DiskSpaceWatcher(QObject *parent = nullptr);
    ~DiskSpaceWatcher() override;

private slots:
    void handleDiskSpaceChange(const QString &path, int percentage);
    void notificationClosed(uint id, uint reason);

private:
    void publishNotification();
    void closeNotification();

    NotificationManager *m_manager;
    uint m_notificationId = 0;
    QHash<QString, int> m_lowPaths; // paths whose last reported state is 1 or more
};

#endif
