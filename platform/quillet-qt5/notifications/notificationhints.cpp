/*
 * Turns each hint of a Notify call into plain Qt types, using a fresh reader per hint whose
 * element and byte counters limit that one hint. plainValue handles values that are already
 * demarshalled and unwraps variants. plainArgument dispatches on the type at the current read
 * position to plainContainer or plainMap, which recurse with the depth one higher. Each step
 * returns false as soon as something is not plain or a limit is passed. The false result carries
 * up, so that whole hint is dropped while the others stay.
 */
#include "notificationhints.h"

#include "variantimagereader.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QStringList>

namespace {

// Numbers and strings; not object paths, signatures or descriptors.
bool isPlainBasicSignature(const QString &signature)
{
    // Only one-character signatures count, so a container signature such as "as" never passes. The
    // listed characters are the basic types accepted.
    return signature.size() == 1 && QStringLiteral("ybnqiuxtds").contains(signature.at(0));
}

} // namespace

QVariantHash NotificationHints::fromDBus(const QVariantMap &hints)
{
    QVariantHash plainHints;
    // A QVariantMap iterates in key order, so when more than MaxHints arrive, the hints kept are
    // the first ones that pass. Skipped and dropped hints do not count toward the limit.
    for (auto it = hints.cbegin(); it != hints.cend() && plainHints.size() < MaxHints; ++it) {
        if (it.key().size() > MaxKeyLength)
            continue;
        // A reader per hint starts its counters at zero, so one large hint cannot use up the
        // budget of the next.
        NotificationHints reader;
        QVariant plain;
        if (reader.plainValue(it.value(), 0, 0, &plain))
            plainHints.insert(it.key(), plain);
    }
    return plainHints;
}

bool NotificationHints::plainValue(const QVariant &value, int depth, int variants, QVariant *plain)
{
    const int type = value.userType();
    if (VariantImageReader::isNumberType(type)) {
        *plain = value;
        // A number is charged a flat 8 bytes, whatever its width.
        return charge(0, 8);
    }
    switch (type) {
    case QMetaType::QString:
        *plain = value;
        // Text is charged at two bytes per UTF-16 unit, so "hello" costs 10 bytes.
        return charge(0, 2 * qint64(value.toString().size()));
    case QMetaType::QByteArray:
        *plain = value;
        return charge(0, value.toByteArray().size());
    case QMetaType::QStringList: {
        const QStringList list = value.toStringList();
        qint64 bytes = 0;
        for (const QString &string : list)
            bytes += 2 * qint64(string.size());
        *plain = value;
        // A string list charges one element per string plus its text; for example, ["ab", "c"]
        // costs 2 elements and 6 bytes.
        return charge(list.size(), bytes);
    }
    default:
        break;
    }
    if (type == qMetaTypeId<QDBusVariant>()) {
        // With MaxNestedVariants at 2, a value wrapped in two variants is accepted and a third
        // wrapping is refused.
        if (variants >= MaxNestedVariants)
            return false;
        return plainValue(value.value<QDBusVariant>().variant(), depth, variants + 1, plain);
    }
    if (type == qMetaTypeId<QDBusArgument>())
        return plainArgument(value.value<QDBusArgument>(), depth, variants, plain);
    // Anything else, such as an object path or a signature that is already demarshalled, makes the
    // hint not plain.
    return false;
}

bool NotificationHints::plainArgument(const QDBusArgument &argument, int depth, int variants, QVariant *plain)
{
    switch (argument.currentType()) {
    case QDBusArgument::BasicType:
        // Checked before reading: reading a descriptor would duplicate it.
        return isPlainBasicSignature(argument.currentSignature())
            && plainValue(argument.asVariant(), depth, variants, plain);
    case QDBusArgument::VariantType: {
        // Variants met inside an argument share one counter with those unwrapped in plainValue.
        if (variants >= MaxNestedVariants)
            return false;
        QDBusVariant variant;
        argument >> variant;
        return plainValue(variant.variant(), depth, variants + 1, plain);
    }
    case QDBusArgument::ArrayType:
    case QDBusArgument::StructureType:
        return plainContainer(argument, depth, variants, plain);
    case QDBusArgument::MapType:
        return plainMap(argument, depth, variants, plain);
    default:
        return false;
    }
}

// Arrays and structures become lists; arrays of bytes and of strings keep their own types.
bool NotificationHints::plainContainer(const QDBusArgument &argument, int depth, int variants, QVariant *plain)
{
    // The hint's top value has depth 0, so at most MaxDepth containers can be nested in one
    // another, and a ninth is refused.
    if (depth >= MaxDepth)
        return false;
    const QString signature = argument.currentSignature();
    // Byte and string arrays are read whole and charged through plainValue, so a 1000-byte array
    // costs 1000 bytes and no elements.
    if (signature == QLatin1String("ay")) {
        QByteArray bytes;
        argument >> bytes;
        return plainValue(bytes, depth, variants, plain);
    }
    if (signature == QLatin1String("as")) {
        QStringList strings;
        argument >> strings;
        return plainValue(strings, depth, variants, plain);
    }

    // A container that is begun is always ended: reading it holds the message, and with it any
    // descriptors the message carries, until then.
    const bool structure = argument.currentType() == QDBusArgument::StructureType;
    if (structure)
        argument.beginStructure();
    else
        argument.beginArray();
    QVariantList list;
    bool plainItems = true;
    while (plainItems && !argument.atEnd()) {
        QVariant item;
        // Each item is charged one element before it is read. For an array of 1025 numbers, the
        // 1025th charge brings the count over 1024 and fails. Once an item fails, the loop stops
        // and the partial list is discarded.
        plainItems = charge(1, 0) && plainArgument(argument, depth + 1, variants, &item);
        list.append(item);
    }
    if (structure)
        argument.endStructure();
    else
        argument.endArray();
    if (plainItems)
        *plain = list;
    return plainItems;
}

bool NotificationHints::plainMap(const QDBusArgument &argument, int depth, int variants, QVariant *plain)
{
    if (depth >= MaxDepth)
        return false;
    QVariantMap map;
    bool plainEntries = true;
    argument.beginMap();
    while (plainEntries && !argument.atEnd()) {
        argument.beginMapEntry();
        // Only keys of plain basic types are accepted; any other key fails the whole map.
        plainEntries = argument.currentType() == QDBusArgument::BasicType
            && isPlainBasicSignature(argument.currentSignature());
        if (plainEntries) {
            const QString key = argument.asVariant().toString();
            QVariant item;
            // Each entry costs one element plus two bytes per unit of its key text, and its value
            // is charged separately when read. Keys that read as the same text keep the last
            // value.
            plainEntries = charge(1, 2 * qint64(key.size())) && plainArgument(argument, depth + 1, variants, &item);
            map.insert(key, item);
        }
        // Entries and the map are ended even after a failure, for the reason given in
        // plainContainer.
        argument.endMapEntry();
    }
    argument.endMap();
    if (plainEntries)
        *plain = map;
    return plainEntries;
}

bool NotificationHints::charge(int elements, qint64 bytes)
{
    m_elements += elements;
    m_bytes += bytes;
    // Limits are inclusive and the counters only grow, so once this hint is over a limit, every
    // later charge for it also fails.
    return m_elements <= MaxElements && m_bytes <= MaxBytes;
}
