/*
 * Holds the content of one notification and turns its hints into the typed properties that QML and
 * the models read. All content sits in a single Content value, so setContent can compare old and
 * new content at once and emit updated() only when something differs. setHintValue changes single
 * hints the same way, and the timestamp is derived from the hints each time the content is set.
 */
#include "quilletnotification.h"

#include "mremoteaction.h"

// These are the literal keys that clients send in Notify hints; changing one stops existing
// clients' hints from matching.
const char *const QuilletNotification::HINT_CATEGORY = "category";
const char *const QuilletNotification::HINT_URGENCY = "urgency";
const char *const QuilletNotification::HINT_TRANSIENT = "transient";
const char *const QuilletNotification::HINT_ICON = "image-path";
const char *const QuilletNotification::HINT_PREVIEW_ICON = "x-korvo-preview-icon";
const char *const QuilletNotification::HINT_PREVIEW_SUMMARY = "x-korvo-preview-summary";
const char *const QuilletNotification::HINT_PREVIEW_BODY = "x-korvo-preview-body";
const char *const QuilletNotification::HINT_VISIBILITY = "x-korvo-visibility";
const char *const QuilletNotification::HINT_PRIORITY = "x-korvo-priority";
const char *const QuilletNotification::HINT_TIMESTAMP = "x-korvo-timestamp";
const char *const QuilletNotification::HINT_ITEM_COUNT = "x-korvo-item-count";
const char *const QuilletNotification::HINT_USER_REMOVABLE = "x-korvo-user-removable";
const char *const QuilletNotification::HINT_DISPLAYED = "x-korvo-displayed";
const char *const QuilletNotification::HINT_OWNER = "x-korvo-owner";
const char *const QuilletNotification::HINT_REMOTE_ACTION_PREFIX = "x-korvo-remote-action-";

namespace {

// The keys the accessors look up, made once: models read them for every notification they see.
const QString CategoryKey = QLatin1String(QuilletNotification::HINT_CATEGORY);
const QString UrgencyKey = QLatin1String(QuilletNotification::HINT_URGENCY);
const QString TransientKey = QLatin1String(QuilletNotification::HINT_TRANSIENT);
const QString IconKey = QLatin1String(QuilletNotification::HINT_ICON);
const QString PreviewIconKey = QLatin1String(QuilletNotification::HINT_PREVIEW_ICON);
const QString PreviewSummaryKey = QLatin1String(QuilletNotification::HINT_PREVIEW_SUMMARY);
const QString PreviewBodyKey = QLatin1String(QuilletNotification::HINT_PREVIEW_BODY);
const QString VisibilityKey = QLatin1String(QuilletNotification::HINT_VISIBILITY);
const QString PriorityKey = QLatin1String(QuilletNotification::HINT_PRIORITY);
const QString TimestampKey = QLatin1String(QuilletNotification::HINT_TIMESTAMP);
const QString ItemCountKey = QLatin1String(QuilletNotification::HINT_ITEM_COUNT);
const QString UserRemovableKey = QLatin1String(QuilletNotification::HINT_USER_REMOVABLE);
const QString DisplayedKey = QLatin1String(QuilletNotification::HINT_DISPLAYED);

} // namespace

// The timestamp is worked out once here from the hints; without a parseable timestamp hint it
// records the construction time.
QuilletNotification::QuilletNotification(uint id, const QString &appName, const QString &appIcon,
                                         const QString &summary, const QString &body, const QStringList &actions,
                                         const QVariantHash &hints, int expireTimeout, QObject *parent)
    : QObject(parent)
    , m_id(id)
    , m_content { appName, appIcon, summary, body, actions, hints, expireTimeout, timestampOf(hints) }
{
}

QuilletNotification::~QuilletNotification() = default;

// The timestamp is part of the comparison, so content that differs only in its timestamp still
// counts as changed.
bool QuilletNotification::Content::operator==(const Content &other) const
{
    return appName == other.appName && appIcon == other.appIcon && summary == other.summary && body == other.body
        && actions == other.actions && hints == other.hints && expireTimeout == other.expireTimeout
        && timestamp == other.timestamp;
}

// A QVariant date-time is used as it is, and anything else is parsed as an ISO 8601 string with
// milliseconds. An invalid result falls back to the current time, so a replacement without a
// timestamp hint takes the time it arrived.
QDateTime QuilletNotification::timestampOf(const QVariantHash &hints)
{
    const QVariant hint = hints.value(TimestampKey);
    QDateTime timestamp = hint.type() == QVariant::DateTime ? hint.toDateTime()
                                                            : QDateTime::fromString(hint.toString(), Qt::ISODateWithMs);
    return timestamp.isValid() ? timestamp : QDateTime::currentDateTime();
}

uint QuilletNotification::id() const { return m_id; }
QString QuilletNotification::appName() const { return m_content.appName; }
QString QuilletNotification::appIcon() const { return m_content.appIcon; }
QString QuilletNotification::summary() const { return m_content.summary; }
QString QuilletNotification::body() const { return m_content.body; }
QStringList QuilletNotification::actions() const { return m_content.actions; }
QVariantHash QuilletNotification::hints() const { return m_content.hints; }
QVariant QuilletNotification::hintValue(const QString &hint) const { return m_content.hints.value(hint); }
int QuilletNotification::expireTimeout() const { return m_content.expireTimeout; }

QString QuilletNotification::category() const { return hintValue(CategoryKey).toString(); }
int QuilletNotification::urgency() const { return hintValue(UrgencyKey).toInt(); }
int QuilletNotification::priority() const { return hintValue(PriorityKey).toInt(); }
bool QuilletNotification::isTransient() const { return hintValue(TransientKey).toBool(); }
QString QuilletNotification::icon() const { return hintValue(IconKey).toString(); }
QString QuilletNotification::previewIcon() const { return hintValue(PreviewIconKey).toString(); }
QString QuilletNotification::previewSummary() const { return hintValue(PreviewSummaryKey).toString(); }
QString QuilletNotification::previewBody() const { return hintValue(PreviewBodyKey).toString(); }
QString QuilletNotification::visibility() const { return hintValue(VisibilityKey).toString(); }
int QuilletNotification::itemCount() const { return hintValue(ItemCountKey).toInt(); }
QDateTime QuilletNotification::timestamp() const { return m_content.timestamp; }
// The timestamp as milliseconds since the Unix epoch, for sorting without date-time comparisons.
quint64 QuilletNotification::internalTimestamp() const { return quint64(m_content.timestamp.toMSecsSinceEpoch()); }
bool QuilletNotification::hasBeenDisplayed() const { return hintValue(DisplayedKey).toBool(); }

// An absent hint counts as removable; only a hint that is present and converts to false makes the
// notification non-removable.
bool QuilletNotification::isUserRemovable() const
{
    const QVariant removable = hintValue(UserRemovableKey);
    return !removable.isValid() || removable.toBool();
}

// The hint key is the prefix followed by the action name, so each action has at most one
// remote-action string.
QString QuilletNotification::remoteActionString(const QString &action) const
{
    return hintValue(QLatin1String(HINT_REMOTE_ACTION_PREFIX) + action).toString();
}

QVariantList QuilletNotification::remoteActions() const
{
    // Group summaries compare these for every member, so the arguments stay encoded: they are
    // decoded only when the action is invoked. The string form keeps actions that differ only in
    // their arguments apart.
    QVariantList result;
    // The loop steps over name/label pairs; because of i + 1 < count, an unpaired last name is
    // ignored. With 5 entries, only the pairs at 0 and 2 are read.
    for (int i = 0; i + 1 < m_content.actions.count(); i += 2) {
        const QString name = m_content.actions.at(i);
        const QString string = remoteActionString(name);
        MRemoteAction::Header header;
        // Actions with no remote-action hint, or whose header readHeader rejects, get no map.
        if (string.isEmpty() || !MRemoteAction::readHeader(string, &header))
            continue;
        result.append(QVariantMap { { QStringLiteral("name"), name },
                                    { QStringLiteral("displayName"), m_content.actions.at(i + 1) },
                                    { QStringLiteral("service"), header.service },
                                    { QStringLiteral("path"), header.path },
                                    { QStringLiteral("iface"), header.interface },
                                    { QStringLiteral("method"), header.method },
                                    { QStringLiteral("string"), string } });
    }
    return result;
}

void QuilletNotification::setContent(const QString &appName, const QString &appIcon, const QString &summary,
                                     const QString &body, const QStringList &actions, const QVariantHash &hints,
                                     int expireTimeout)
{
    // The new content is built in full first, so the equality check covers every field, including
    // the recomputed timestamp.
    const Content content { appName, appIcon, summary, body, actions, hints, expireTimeout, timestampOf(hints) };
    if (content == m_content)
        return;
    m_content = content;
    emit updated();
}

void QuilletNotification::setHintValue(const QString &hint, const QVariant &value)
{
    // Returns early when nothing would change. An invalid value with the hint absent returns here,
    // and so does the same value with the hint present; any other case inserts or removes the
    // hint.
    if (m_content.hints.value(hint) == value && m_content.hints.contains(hint) == value.isValid())
        return;
    // An invalid QVariant means remove, so callers clear a hint by passing QVariant().
    if (value.isValid())
        m_content.hints.insert(hint, value);
    else
        m_content.hints.remove(hint);
    emit updated();
}
