#ifndef NOTIFICATION_H
#define NOTIFICATION_H

#include <QObject>
#include <QStringList>
#include <QVariantHash>

// A notification an application publishes through the desktop notification service
// (org.freedesktop.Notifications on the session bus). Set its texts and hints, publish() it,
// publish() again to update it in place, close() to withdraw it. notifications() lists what this
// application has published and not yet closed.
class Notification : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint replacesId READ replacesId WRITE setReplacesId NOTIFY replacesIdChanged)
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY appNameChanged)
    Q_PROPERTY(QString appIcon READ appIcon WRITE setAppIcon NOTIFY appIconChanged)
    Q_PROPERTY(QString summary READ summary WRITE setSummary NOTIFY summaryChanged)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY bodyChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(QString previewSummary READ previewSummary WRITE setPreviewSummary NOTIFY previewSummaryChanged)
    Q_PROPERTY(QString previewBody READ previewBody WRITE setPreviewBody NOTIFY previewBodyChanged)
    Q_PROPERTY(int urgency READ urgency WRITE setUrgency NOTIFY urgencyChanged)
    Q_PROPERTY(int expireTimeout READ expireTimeout WRITE setExpireTimeout NOTIFY expireTimeoutChanged)

public:
    explicit Notification(QObject *parent = nullptr);
    ~Notification() override;

    // The notification's id on the server, 0 until published.
    uint replacesId() const;
    void setReplacesId(uint id);
    QString appName() const;
    void setAppName(const QString &appName);
    QString appIcon() const;
    void setAppIcon(const QString &appIcon);
    QString summary() const;
    void setSummary(const QString &summary);
    QString body() const;
    void setBody(const QString &body);
    QString category() const;
    void setCategory(const QString &category);
    QString previewSummary() const;
    void setPreviewSummary(const QString &previewSummary);
    QString previewBody() const;
    void setPreviewBody(const QString &previewBody);
    int urgency() const;
    void setUrgency(int urgency);
    int expireTimeout() const;
    void setExpireTimeout(int milliseconds);

    QVariantHash hints() const;
    QVariant hintValue(const QString &hint) const;
    void setHintValue(const QString &hint, const QVariant &value);

    // New objects for the notifications this process published under this application's name
    // and that are still on the server, lowest id first; the caller owns them.
    static QList<QObject *> notifications();

public slots:
    void publish();
    void close();

signals:
    void replacesIdChanged();
    void appNameChanged();
    void appIconChanged();
    void summaryChanged();
    void bodyChanged();
    void categoryChanged();
    void previewSummaryChanged();
    void previewBodyChanged();
    void urgencyChanged();
    void expireTimeoutChanged();
    // The server closed it, with the reason NotificationClosed gives (1 expired, 2 dismissed, 3 closed).
    void closed(uint reason);

private slots:
    void handleNotificationClosed(uint id, uint reason);

private:
    bool setHint(const char *hint, const QVariant &value);

    uint m_replacesId = 0;
    QString m_appName;
    QString m_appIcon;
    QString m_summary;
    QString m_body;
    QVariantHash m_hints;
    int m_expireTimeout = -1;
};

#endif
