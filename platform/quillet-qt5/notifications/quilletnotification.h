#ifndef QUILLETNOTIFICATION_H
#define QUILLETNOTIFICATION_H

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariantHash>

// One notification held by the NotificationManager. Its properties are read-only; the manager
// replaces its content when the application updates it, and `updated()` then tells that at least
// one property changed. QML and the models act on it through the signals actionInvoked() and
// removeRequested().
class QuilletNotification : public QObject
{
    Q_OBJECT
    Q_PROPERTY(uint id READ id CONSTANT)
    Q_PROPERTY(QString appName READ appName NOTIFY updated)
    Q_PROPERTY(QString appIcon READ appIcon NOTIFY updated)
    Q_PROPERTY(QString summary READ summary NOTIFY updated)
    Q_PROPERTY(QString body READ body NOTIFY updated)
    Q_PROPERTY(QStringList actions READ actions NOTIFY updated)
    Q_PROPERTY(QVariantHash hints READ hints NOTIFY updated)
    Q_PROPERTY(int expireTimeout READ expireTimeout NOTIFY updated)
    Q_PROPERTY(QString category READ category NOTIFY updated)
    Q_PROPERTY(int urgency READ urgency NOTIFY updated)
    Q_PROPERTY(int priority READ priority NOTIFY updated)
    Q_PROPERTY(bool transient READ isTransient NOTIFY updated)
    Q_PROPERTY(QString icon READ icon NOTIFY updated)
    Q_PROPERTY(QString previewIcon READ previewIcon NOTIFY updated)
    Q_PROPERTY(QString previewSummary READ previewSummary NOTIFY updated)
    Q_PROPERTY(QString previewBody READ previewBody NOTIFY updated)
    Q_PROPERTY(QString visibility READ visibility NOTIFY updated)
    Q_PROPERTY(int itemCount READ itemCount NOTIFY updated)
    Q_PROPERTY(QDateTime timestamp READ timestamp NOTIFY updated)
    Q_PROPERTY(quint64 internalTimestamp READ internalTimestamp NOTIFY updated)
    Q_PROPERTY(bool userRemovable READ isUserRemovable NOTIFY updated)
    Q_PROPERTY(bool hasBeenDisplayed READ hasBeenDisplayed NOTIFY updated)
    Q_PROPERTY(QVariantList remoteActions READ remoteActions NOTIFY updated)

public:
    // Hints of the Desktop Notifications Specification.
    static const char *const HINT_CATEGORY;   // "category", string
    static const char *const HINT_URGENCY;    // "urgency", byte 0 (low), 1 (normal), 2 (critical)
    static const char *const HINT_TRANSIENT;  // "transient", bool: not kept once it has been shown
    static const char *const HINT_ICON;       // "image-path", string
    // Hints of this system.
    static const char *const HINT_PREVIEW_ICON;       // string: icon of the preview banner
    static const char *const HINT_PREVIEW_SUMMARY;    // string: summary of the preview banner
    static const char *const HINT_PREVIEW_BODY;       // string: body of the preview banner
    static const char *const HINT_VISIBILITY;         // string, e.g. "public": shown on the lock screen
    static const char *const HINT_PRIORITY;           // int, higher first
    static const char *const HINT_TIMESTAMP;          // ISO 8601 date-time string
    static const char *const HINT_ITEM_COUNT;         // int: how many events it stands for
    static const char *const HINT_USER_REMOVABLE;     // bool, default true
    static const char *const HINT_DISPLAYED;          // bool, set by the manager once displayed
    static const char *const HINT_OWNER;              // string: the publishing application
    // Followed by an action name: an MRemoteAction string triggered when that action is invoked.
    static const char *const HINT_REMOTE_ACTION_PREFIX;

    QuilletNotification(uint id, const QString &appName, const QString &appIcon, const QString &summary,
                        const QString &body, const QStringList &actions, const QVariantHash &hints,
                        int expireTimeout, QObject *parent = nullptr);
    ~QuilletNotification() override;

    uint id() const;
    QString appName() const;
    QString appIcon() const;
    QString summary() const;
    QString body() const;
    // Pairs of action name and label, as Notify receives them.
    QStringList actions() const;
    QVariantHash hints() const;
    QVariant hintValue(const QString &hint) const;
    int expireTimeout() const;

    QString category() const;
    int urgency() const;
    int priority() const;
    bool isTransient() const;
    QString icon() const;
    QString previewIcon() const;
    QString previewSummary() const;
    QString previewBody() const;
    QString visibility() const;
    int itemCount() const;
    // The timestamp hint when it parses, else when the content arrived.
    QDateTime timestamp() const;
    quint64 internalTimestamp() const;
    bool isUserRemovable() const;
    bool hasBeenDisplayed() const;
    // One map per action whose remote-action hint has a well-formed header: "name",
    // "displayName", "service", "path", "iface", "method" and "string", the hint itself. The
    // arguments are not decoded here.
    QVariantList remoteActions() const;
    // The remote-action hint of one action, empty if it has none.
    QString remoteActionString(const QString &action) const;

    // Replaces the content (the manager does this on a replacing Notify); emits updated() when
    // anything changed.
    void setContent(const QString &appName, const QString &appIcon, const QString &summary, const QString &body,
                    const QStringList &actions, const QVariantHash &hints, int expireTimeout);
    void setHintValue(const QString &hint, const QVariant &value);

signals:
    void updated();
    // Asked by the user interface; the manager answers.
    void actionInvoked(const QString &action);
    void removeRequested();

private:
    struct Content
    {
        QString appName;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantHash hints;
        int expireTimeout = -1;
        QDateTime timestamp;
        bool operator==(const Content &other) const;
    };
    static QDateTime timestampOf(const QVariantHash &hints);

    const uint m_id;
    Content m_content;
};

#endif
