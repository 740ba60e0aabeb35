/*
 * Drives one desktop notification over the session bus with blocking calls. Texts live in fields,
 * while category, urgency and previews live in the hint hash; publish() sends everything with
 * Notify and keeps the returned id, which the next publish() passes to update the same
 * notification and close() passes to withdraw it. Each publish adds the application name as an
 * owner hint, which notifications() sends to the server's query interface to list this
 * application's notifications, removing that hint from the copies it builds. A NotificationClosed
 * signal for the held id clears it and emits closed().
 */
#include "notification.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QLoggingCategory>

namespace {

// Only warnings and worse are logged unless the category is enabled more verbosely.
Q_LOGGING_CATEGORY(lcNotification, "org.velmoraos.notifications", QtWarningMsg)

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
// The server's own interface on the same object, for what the desktop interface lacks.
const QString QueryInterface = QStringLiteral("org.velmoraos.quillet.Notifications");

// Hint names the notification service understands.
const char *const CategoryHint = "category";
const char *const UrgencyHint = "urgency";
const char *const PreviewSummaryHint = "x-korvo-preview-summary";
const char *const PreviewBodyHint = "x-korvo-preview-body";
const char *const OwnerHint = "x-korvo-owner";

// Every call goes over the session bus connection that a notification server in this same
// process registers its name on; QtDBus delivers such calls directly in-process, so a client in
// the home process never waits on its own event loop.
QDBusMessage callServer(const QString &method, const QVariantList &arguments, const QString &interface = Service)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

QString ownerName()
{
    return QCoreApplication::applicationName();
}

QVariantMap dbusHints(const QVariantHash &hints)
{
    // QtDBus marshals a QVariantMap as a{sv}, the type Notify takes for hints, so the hash is
    // copied into one.
    QVariantMap map;
    for (auto it = hints.cbegin(); it != hints.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

Notification::Notification(QObject *parent)
    : QObject(parent)
{
    // Every instance receives NotificationClosed for all notifications; handleNotificationClosed()
    // keeps only its own id.
    QDBusConnection::sessionBus().connect(Service, Path, Service, QStringLiteral("NotificationClosed"), this,
                                          SLOT(handleNotificationClosed(uint, uint)));
}

Notification::~Notification() = default;

uint Notification::replacesId() const { return m_replacesId; }
QString Notification::appName() const { return m_appName; }
QString Notification::appIcon() const { return m_appIcon; }
QString Notification::summary() const { return m_summary; }
QString Notification::body() const { return m_body; }
// These getters read the hint hash, so setHintValue() with one of these hint names changes them
// without emitting their change signals.
QString Notification::category() const { return hintValue(CategoryHint).toString(); }
QString Notification::previewSummary() const { return hintValue(PreviewSummaryHint).toString(); }
QString Notification::previewBody() const { return hintValue(PreviewBodyHint).toString(); }
int Notification::urgency() const { return hintValue(UrgencyHint).toInt(); }
int Notification::expireTimeout() const { return m_expireTimeout; }
QVariantHash Notification::hints() const { return m_hints; }
QVariant Notification::hintValue(const QString &hint) const { return m_hints.value(hint); }

void Notification::setReplacesId(uint id)
{
    if (m_replacesId == id)
        return;
    m_replacesId = id;
    emit replacesIdChanged();
}

void Notification::setAppName(const QString &appName)
{
    if (m_appName == appName)
        return;
    m_appName = appName;
    emit appNameChanged();
}

void Notification::setAppIcon(const QString &appIcon)
{
    if (m_appIcon == appIcon)
        return;
    m_appIcon = appIcon;
    emit appIconChanged();
}

void Notification::setSummary(const QString &summary)
{
    if (m_summary == summary)
        return;
    m_summary = summary;
    emit summaryChanged();
}

void Notification::setBody(const QString &body)
{
    if (m_body == body)
        return;
    m_body = body;
    emit bodyChanged();
}

void Notification::setCategory(const QString &category)
{
    if (setHint(CategoryHint, category))
        emit categoryChanged();
}

void Notification::setPreviewSummary(const QString &previewSummary)
{
    if (setHint(PreviewSummaryHint, previewSummary))
        emit previewSummaryChanged();
}

void Notification::setPreviewBody(const QString &previewBody)
{
    if (setHint(PreviewBodyHint, previewBody))
        emit previewBodyChanged();
}

void Notification::setUrgency(int urgency)
{
    // The desktop notification interface sends urgency as a byte.
    if (setHint(UrgencyHint, QVariant::fromValue(uchar(qBound(0, urgency, 2)))))
        emit urgencyChanged();
}

void Notification::setExpireTimeout(int milliseconds)
{
    if (m_expireTimeout == milliseconds)
        return;
    m_expireTimeout = milliseconds;
    emit expireTimeoutChanged();
}

void Notification::setHintValue(const QString &hint, const QVariant &value)
{
    // An invalid QVariant removes the hint; no property signal is emitted either way.
    if (value.isValid())
        m_hints.insert(hint, value);
    else
        m_hints.remove(hint);
}

bool Notification::setHint(const char *hint, const QVariant &value)
{
    const QString key = QLatin1String(hint);
    // A missing key reads as an invalid QVariant, so the contains() test makes a first set always
    // insert the key and count as a change.
    if (m_hints.value(key) == value && m_hints.contains(key))
        return false;
    m_hints.insert(key, value);
    return true;
}

void Notification::publish()
{
    // The owner hint goes into a copy, so it never lands in m_hints or shows in hints().
    QVariantHash hints = m_hints;
    hints.insert(QLatin1String(OwnerHint), ownerName());
    // An empty app name falls back to the application name.
    const QString appName = m_appName.isEmpty() ? QCoreApplication::applicationName() : m_appName;
    // Arguments follow Notify's order: app name, replaced id, icon, summary, body, an always empty
    // action list, hints, timeout. An id of 0 asks the server for a new notification; any other id
    // replaces that one.
    const QDBusMessage reply = callServer(QStringLiteral("Notify"),
                                          { appName, m_replacesId, m_appIcon, m_summary, m_body, QStringList(),
                                            dbusHints(hints), m_expireTimeout });
    // On failure the held id stays as it was, so a later publish() still targets the same
    // notification.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcNotification) << "Publishing a notification failed:" << reply.errorMessage();
        return;
    }
    // setReplacesId() emits only on a different id, so an update in place emits no
    // replacesIdChanged.
    setReplacesId(reply.arguments().constFirst().toUInt());
}

void Notification::close()
{
    // An unpublished notification has nothing on the server to close.
    if (m_replacesId == 0)
        return;
    const QDBusMessage reply = callServer(QStringLiteral("CloseNotification"), { m_replacesId });
    if (reply.type() != QDBusMessage::ReplyMessage)
        qCWarning(lcNotification) << "Closing notification" << m_replacesId << "failed:" << reply.errorMessage();
    // The id is cleared even when the call failed, so the object can publish afresh; a
    // NotificationClosed arriving after this no longer matches, so closed() is not emitted for it.
    setReplacesId(0);
}

void Notification::handleNotificationClosed(uint id, uint reason)
{
    // Testing for 0 keeps an unpublished instance from claiming a signal that carries id 0.
    if (id == 0 || id != m_replacesId)
        return;
    setReplacesId(0);
    emit closed(reason);
}

QList<QObject *> Notification::notifications()
{
    QList<QObject *> result;
    // The owner name selects which notifications the server returns.
    const QDBusMessage reply = callServer(QStringLiteral("GetNotifications"), { ownerName() }, QueryInterface);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCWarning(lcNotification) << "Listing notifications failed:" << reply.errorMessage();
        return result;
    }

    // (id, app_name, app_icon, summary, body, actions, hints, expire_timeout) for each.
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        uint id = 0;
        QString appName, appIcon, summary, body;
        QStringList actions;
        QVariantMap hints;
        int expireTimeout = -1;
        list.beginStructure();
        list >> id >> appName >> appIcon >> summary >> body >> actions >> hints >> expireTimeout;
        list.endStructure();

        // Each object has no parent, and its constructor connects it to NotificationClosed like
        // any other instance.
        auto *notification = new Notification;
        // Fields are set directly, not through setters, so no change signals fire while building.
        notification->m_replacesId = id;
        notification->m_appName = appName;
        notification->m_appIcon = appIcon;
        notification->m_summary = summary;
        notification->m_body = body;
        notification->m_expireTimeout = expireTimeout;
        for (auto it = hints.cbegin(); it != hints.cend(); ++it)
            notification->m_hints.insert(it.key(), it.value());
        // Removing the owner hint leaves the copy as its publisher set it; a later publish() adds
        // the hint back.
        notification->m_hints.remove(QLatin1String(OwnerHint));
        result.append(notification);
    }
    list.endArray();
    return result;
}
