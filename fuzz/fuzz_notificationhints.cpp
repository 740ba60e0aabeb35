// The hints of a Notify call: generated as any client could send them, carried over a real D-Bus
// connection, and turned into plain values as the notification server does. The result must
// hold plain values only (no descriptors, paths, signatures or undecoded arguments), within the
// hint count.

#include "busloopback.h"
#include "busvaluegenerator.h"
#include "fuzzenvironment.h"
#include "notificationhints.h"
#include "quilletnotification.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QScopeGuard>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Created once in LLVMFuzzerInitialize and shared by all inputs.
BusLoopback *loopback = nullptr;

// The server's own hint keys, a few common ones of the desktop-notification protocol, and odd
// ones.
const QStringList HintKeys = {
    QLatin1String(QuilletNotification::HINT_CATEGORY), QLatin1String(QuilletNotification::HINT_URGENCY),
    QLatin1String(QuilletNotification::HINT_TRANSIENT), QLatin1String(QuilletNotification::HINT_ICON),
    QLatin1String(QuilletNotification::HINT_PREVIEW_ICON), QLatin1String(QuilletNotification::HINT_PREVIEW_SUMMARY),
    QLatin1String(QuilletNotification::HINT_PREVIEW_BODY), QLatin1String(QuilletNotification::HINT_VISIBILITY),
    QLatin1String(QuilletNotification::HINT_PRIORITY), QLatin1String(QuilletNotification::HINT_TIMESTAMP),
    QLatin1String(QuilletNotification::HINT_ITEM_COUNT), QLatin1String(QuilletNotification::HINT_USER_REMOVABLE),
    QLatin1String(QuilletNotification::HINT_DISPLAYED), QLatin1String(QuilletNotification::HINT_OWNER),
    QLatin1String(QuilletNotification::HINT_REMOTE_ACTION_PREFIX) + QStringLiteral("default"),
    QStringLiteral("image-data"), QStringLiteral("icon_data"), QStringLiteral("sound-file"),
    QStringLiteral("resident"), QStringLiteral("desktop-entry"), QStringLiteral("suppress-sound"),
    QStringLiteral("x"), QString(),
};

// Accepts the scalar, string, byte-array and string-list types of the first case group, and lists
// or maps whose every element is itself plain. Anything else fails, including a QDBusArgument, an
// object path or a signature.
bool isPlain(const QVariant &value, int depth)
{
    // depth is 0 for a top-level hint value and grows by one per list or map level. For example,
    // with MaxDepth 2, a value at depth 3 still passes and one at depth 4 fails.
    if (depth > NotificationHints::MaxDepth + 1)
        return false;
    switch (value.userType()) {
    case QMetaType::Bool: case QMetaType::UChar: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::QString: case QMetaType::QByteArray: case QMetaType::QStringList:
        return true;
    // An empty list is plain.
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        for (const QVariant &item : list) {
            if (!isPlain(item, depth + 1))
                return false;
        }
        return true;
    }
    // Only the values are checked; the map type already makes every key a QString.
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (const QVariant &item : map) {
            if (!isPlain(item, depth + 1))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzEnvironment::setUp();
    loopback = new BusLoopback;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto settle = qScopeGuard(&FuzzEnvironment::settle);
    FuzzInput input(data, size);
    BusValueGenerator generator(&input, HintKeys);
    // No destination service is named; the message only travels through the loopback.
    QDBusMessage notify = QDBusMessage::createMethodCall(QString(), QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("Notify"));
    // The eight arguments follow Notify's signature: app name, replaced id, icon, summary, body,
    // actions, hints and timeout. Only the hints, at index 6, come from the input.
    notify << QStringLiteral("fuzz") << uint(0) << QString() << QStringLiteral("summary") << QStringLiteral("body")
           << QStringList() << generator.variantMap(0) << int(-1);

    QDBusMessage received;
    // A failed round trip, or any count but eight, ends the input, because index 6 is read next.
    if (!loopback->deliver(notify, &received) || received.arguments().size() != 8)
        return 0;
    // qdbus_cast turns the a{sv} argument into a QVariantMap. Nested containers inside it can
    // still be QDBusArgument values, which fromDBus has to convert or drop.
    const QVariantMap hints = qdbus_cast<QVariantMap>(received.arguments().at(6));
    const QVariantHash plain = NotificationHints::fromDBus(hints);
    // Whatever the sender packed in, the result may not hold more than MaxHints entries.
    if (plain.size() > NotificationHints::MaxHints)
        abort();
    // Each value left in the result must pass isPlain, starting at depth 0.
    for (const QVariant &value : plain) {
        if (!isPlain(value, 0))
            abort();
    }
    return 0;
}
