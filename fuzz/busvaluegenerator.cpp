/*
 * Builds random D-Bus values from fuzz input: plain Qt values, and QDBusArgument-encoded arrays,
 * structures and dictionaries for the shapes a plain variant cannot hold. An element budget in
 * m_elements, spent through take(), bounds how much one input produces. Depth and a per-structure
 * signature budget keep nesting and structure signatures small.
 */
#include "busvaluegenerator.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>

#include <fcntl.h>

namespace {

// Signature values come only from this fixed list, so each generated signature is well-formed.
const QStringList Signatures = { QStringLiteral("s"), QStringLiteral("a{sv}"), QStringLiteral("(iiibiiay)"),
                                 QStringLiteral("aay"), QStringLiteral("v"), QStringLiteral("a(sv)") };
// Fixed object paths; objectPath() also has one extra choice that builds a new path.
const QStringList Paths = { QStringLiteral("/"), QStringLiteral("/org/freedesktop/UDisks2/drives/card"),
                            QStringLiteral("/org/freedesktop/UDisks2/block_devices/mmcblk0p1"),
                            QStringLiteral("/org/freedesktop/UDisks2/block_devices/dm_2d0"),
                            QStringLiteral("/org/bluez/obex/client/session0/transfer0"),
                            QStringLiteral("/org/bluez/hci0/dev_00_11_22_33_44_55") };

// Opened once on first use and shared by every descriptor value generated.
int nullDevice()
{
    static const int descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return descriptor;
}

} // namespace

BusValueGenerator::BusValueGenerator(FuzzInput *input, const QStringList &keys)
    : m_input(input)
    , m_keys(keys)
{
}

// Spends `elements` from the remaining budget; when too few remain, nothing is spent and false
// ends the caller's loop. Example: with 2 left, two take(1) calls succeed and the third fails.
bool BusValueGenerator::take(int elements)
{
    if (m_elements < elements)
        return false;
    m_elements -= elements;
    return true;
}

QString BusValueGenerator::key()
{
    return m_input->word(m_keys, 300);
}

QString BusValueGenerator::objectPath()
{
    // below(size + 1) gives one choice past the list, which selects a generated path; with six
    // paths, choice 6 does.
    const int choice = m_input->below(Paths.size() + 1);
    if (choice < Paths.size())
        return Paths.at(choice);
    // A well-formed path of free components: letters, digits and underscores only.
    QString path;
    const int components = 1 + m_input->below(4);
    for (int i = 0; i < components; ++i) {
        QString component = m_input->text(16);
        for (QChar &c : component) {
            // Any other character, non-ASCII included, becomes an underscore, and an empty
            // component becomes "x", since object path elements allow only ASCII letters, digits
            // and underscores and may not be empty.
            if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'))))
                c = QLatin1Char('_');
        }
        path += QLatin1Char('/') + (component.isEmpty() ? QStringLiteral("x") : component);
    }
    return path;
}

QStringList BusValueGenerator::stringList()
{
    QStringList list;
    const int count = m_input->below(8);
    // Each string spends one element, so the list can come out shorter than the drawn count.
    for (int i = 0; i < count && take(1); ++i)
        list.append(m_input->word(m_keys, 256));
    return list;
}

// The Qt type a QDBusArgument array or map needs for its elements or keys; any kind past Signature
// maps to the descriptor type.
int BusValueGenerator::metaTypeOf(int kind)
{
    switch (kind) {
    case Boolean: return QMetaType::Bool;
    case Byte: return QMetaType::UChar;
    case Int16: return QMetaType::Short;
    case UInt16: return QMetaType::UShort;
    case Int32: return QMetaType::Int;
    case UInt32: return QMetaType::UInt;
    case Int64: return QMetaType::LongLong;
    case UInt64: return QMetaType::ULongLong;
    case Double: return QMetaType::Double;
    case String: return QMetaType::QString;
    case ObjectPath: return qMetaTypeId<QDBusObjectPath>();
    case Signature: return qMetaTypeId<QDBusSignature>();
    default: return qMetaTypeId<QDBusUnixFileDescriptor>();
    }
}

// Reads only as many input bytes as the kind needs; Double copies 64 raw bits, so NaNs, infinities
// and denormals occur too.
QVariant BusValueGenerator::basic(int kind)
{
    switch (kind) {
    case Boolean: return bool(m_input->byte() & 1);
    case Byte: return QVariant::fromValue(uchar(m_input->byte()));
    case Int16: return QVariant::fromValue(short(m_input->u16()));
    case UInt16: return QVariant::fromValue(ushort(m_input->u16()));
    case Int32: return qint32(m_input->u32());
    case UInt32: return quint32(m_input->u32());
    case Int64: return qint64(m_input->u64());
    case UInt64: return quint64(m_input->u64());
    case Double: {
        const quint64 bits = m_input->u64();
        double number;
        memcpy(&number, &bits, sizeof number);
        return number;
    }
    case String: return m_input->word(m_keys, MaxText);
    case ObjectPath: return QVariant::fromValue(QDBusObjectPath(objectPath()));
    case Signature: return QVariant::fromValue(QDBusSignature(Signatures.at(m_input->below(Signatures.size()))));
    default: return QVariant::fromValue(QDBusUnixFileDescriptor(nullDevice()));
    }
}

void BusValueGenerator::appendBasic(QDBusArgument &argument, int kind)
{
    // Goes through basic() so that the input is read the same way for a kind in a QVariant or in a
    // QDBusArgument, then streams the value with its exact D-Bus type.
    const QVariant value = basic(kind);
    switch (kind) {
    case Boolean: argument << value.toBool(); break;
    case Byte: argument << value.value<uchar>(); break;
    case Int16: argument << value.value<short>(); break;
    case UInt16: argument << value.value<ushort>(); break;
    case Int32: argument << value.toInt(); break;
    case UInt32: argument << value.toUInt(); break;
    case Int64: argument << value.toLongLong(); break;
    case UInt64: argument << value.toULongLong(); break;
    case Double: argument << value.toDouble(); break;
    case String: argument << value.toString(); break;
    case ObjectPath: argument << value.value<QDBusObjectPath>(); break;
    case Signature: argument << value.value<QDBusSignature>(); break;
    default: argument << value.value<QDBusUnixFileDescriptor>(); break;
    }
}

int BusValueGenerator::basicKinds() const
{
    return m_insideArgument > 0 ? UnixFd : BasicCount;
}

QVariant BusValueGenerator::value(int depth)
{
    // Once the budget is spent, each further value is int 0, which ends the recursion quickly.
    if (!take(1))
        return QVariant(0);
    const int kinds = basicKinds();
    // With k basic kinds: a choice below k gives that basic value, k a byte array, k + 1 a string
    // list, and k + 2 or k + 3 a container.
    const int choice = m_input->below(kinds + 4);
    if (choice < kinds)
        return basic(choice);
    if (choice == kinds)
        return m_input->bytes(MaxText);
    if (choice == kinds + 1)
        return stringList();
    // The deepest container below adds four levels (an array of dictionaries of variants).
    if (depth + 4 > MaxDepth)
        return QVariant(m_input->text(16));
    // Reached only when depth + 4 is at most MaxDepth; deeper requests got a string of at most 16
    // characters above.
    return container(depth);
}

// Each entry costs one element beyond what its value spends; depth + 3 covers the array, entry and
// variant levels around a value. A repeated key overwrites, so the map can hold fewer entries than
// drawn.
QVariantMap BusValueGenerator::variantMap(int depth)
{
    QVariantMap map;
    const int count = m_input->below(12);
    for (int i = 0; i < count && take(1); ++i)
        map.insert(key(), value(depth + 3));
    return map;
}

// *signature counts the characters still free: parentheses cost two, a basic member one, a byte
// array two, a variant one. Members after the first need two characters left and one element.
void BusValueGenerator::appendStructure(QDBusArgument &argument, int depth, int *signature)
{
    argument.beginStructure();
    *signature -= 2;
    const int members = 1 + m_input->below(8);
    // A structure needs one member; at most two characters of signature each.
    for (int i = 0; i < members && (i == 0 || (*signature >= 2 && take(1))); ++i) {
        const int kinds = basicKinds();
        const int choice = m_input->below(kinds + 3);
        if (choice < kinds) {
            appendBasic(argument, choice);
            *signature -= 1;
        } else if (choice == kinds) {
            argument << m_input->bytes(MaxText);
            *signature -= 2;
        } else if (choice == kinds + 1 && depth + 1 < MaxDepth && *signature >= 5) {
            // A nested structure is tried only with five characters left and room for another
            // level; it charges the shared budget itself.
            appendStructure(argument, depth + 1, signature);
        } else {
            // Any other choice, including a nested structure refused for depth or room, becomes a
            // variant member.
            argument << QDBusVariant(value(depth + 2));
            *signature -= 1;
        }
    }
    argument.endStructure();
}

// Shapes 2 to 6 build a QDBusArgument; the counter is raised around them so that basicKinds()
// gives the smaller count inside, and lowered again afterwards, so nesting stays balanced.
QVariant BusValueGenerator::container(int depth)
{
    const int shape = m_input->below(8);
    const bool argumentShape = shape >= 2 && shape <= 6;
    m_insideArgument += argumentShape;
    const QVariant result = containerOfShape(shape, depth);
    m_insideArgument -= argumentShape;
    return result;
}

QVariant BusValueGenerator::containerOfShape(int shape, int depth)
{
    switch (shape) {
    case 0:
        return variantMap(depth);
    case 1: {
        QVariantList list;
        const int count = m_input->below(8);
        for (int i = 0; i < count && take(1); ++i)
            list.append(value(depth + 2));
        return list;
    }
    case 2: { // an array of one basic type
        const int kind = m_input->below(basicKinds());
        QDBusArgument argument;
        // The element type is fixed by the one kind drawn here, so every element streams with that
        // same type.
        argument.beginArray(metaTypeOf(kind));
        const int count = m_input->below(16);
        for (int i = 0; i < count && take(1); ++i)
            appendBasic(argument, kind);
        argument.endArray();
        return QVariant::fromValue(argument);
    }
    case 3: {
        QDBusArgument argument;
        int signature = MaxSignature;
        appendStructure(argument, depth, &signature);
        return QVariant::fromValue(argument);
    }
    case 4: { // a dictionary with keys of another basic type
        const int keyKind = m_input->below(ObjectPath + 1);
        QDBusArgument argument;
        argument.beginMap(metaTypeOf(keyKind), qMetaTypeId<QDBusVariant>());
        const int count = m_input->below(8);
        for (int i = 0; i < count && take(1); ++i) {
            argument.beginMapEntry();
            appendBasic(argument, keyKind);
            argument << QDBusVariant(value(depth + 3));
            argument.endMapEntry();
        }
        argument.endMap();
        return QVariant::fromValue(argument);
    }
    case 5: { // an array of dictionaries
        QDBusArgument argument;
        // Each element is a QVariantMap streamed as a{sv}; its own values nest one level deeper
        // than this array.
        argument.beginArray(qMetaTypeId<QVariantMap>());
        const int count = m_input->below(4);
        for (int i = 0; i < count && take(1); ++i)
            argument << variantMap(depth + 1);
        argument.endArray();
        return QVariant::fromValue(argument);
    }
    case 6: { // raw image data: (iiibiiay)
        QDBusArgument argument;
        argument.beginStructure();
        // Three int32, a boolean, two int32 and the bytes, in the order of (iiibiiay); each number
        // is raw input, so sizes and strides need not agree with the data length.
        argument << qint32(m_input->u32()) << qint32(m_input->u32()) << qint32(m_input->u32())
                 << bool(m_input->byte() & 1) << qint32(m_input->u32()) << qint32(m_input->u32())
                 << m_input->bytes(MaxText);
        argument.endStructure();
        return QVariant::fromValue(argument);
    }
    default:
        // Shape 7, the only value left from below(8), wraps one value in a variant one level
        // deeper.
        return QVariant::fromValue(QDBusVariant(value(depth + 1)));
    }
}
