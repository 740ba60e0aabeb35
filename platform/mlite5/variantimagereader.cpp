/*
 * Decodes a QVariant image by recursive descent: read() makes a reader over the bytes,
 * readVariant() takes the type id and null flag, and readValue() dispatches to one reader per
 * type, the list and map readers calling back into readVariant() for each item with depth raised
 * by one. Every byte is fetched through take(), which advances the one shared position and refuses
 * any length beyond what remains, so no length field can make a read run past the end. Entry
 * counts of lists, string lists and maps add up in one tally across all levels. accepts() walks a
 * QVariant with the same types and limits.
 */
#include "variantimagereader.h"

#include <QStringList>
#include <QtEndian>
#include <cstring>

namespace {

// QDataStream writes a null string or byte array as this length.
constexpr quint32 NullLength = 0xffffffff;

} // namespace

VariantImageReader::VariantImageReader(const QByteArray &image)
    : m_image(image)
{
}

bool VariantImageReader::read(const QByteArray &image, QVariant *value)
{
    // The size bound is checked before any parsing, so an oversized image costs nothing.
    if (image.size() > MaxBytes)
        return false;
    VariantImageReader reader(image);
    QVariant result;
    // The position must land exactly on the end: a valid variant followed by even one stray byte
    // fails. `value` is written only on success because the result is built in a local first.
    if (!reader.readVariant(&result, 0) || reader.m_position != image.size())
        return false;
    *value = result;
    return true;
}

bool VariantImageReader::isNumberType(int type)
{
    // QMetaType::Float is not listed, so accepts() refuses a float variant and readValue() refuses
    // its image.
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool VariantImageReader::accepts(const QVariant &value)
{
    // One tally is shared by the whole recursive walk, so entries at every level count against
    // MaxElements together.
    int elements = 0;
    return accepts(value, 0, &elements);
}

bool VariantImageReader::accepts(const QVariant &value, int depth, int *elements)
{
    if (isNumberType(value.userType()))
        return true;
    switch (value.userType()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return true;
    case QMetaType::QStringList:
        *elements += value.toStringList().size();
        return *elements <= MaxElements;
    case QMetaType::QVariantList: {
        const QVariantList list = value.toList();
        *elements += list.size();
        // The outermost value is at depth 0, so eight nested lists or maps pass and a ninth, at
        // depth 8, is refused even when empty, the same bound readList() and readMap() apply.
        if (depth >= MaxDepth || *elements > MaxElements)
            return false;
        for (const QVariant &item : list) {
            if (!accepts(item, depth + 1, elements))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        *elements += map.size();
        if (depth >= MaxDepth || *elements > MaxElements)
            return false;
        // A map that holds a key twice does not read back as the same map; keys() are sorted.
        const QStringList keys = map.keys();
        for (int i = 1; i < keys.size(); ++i) {
            if (keys.at(i) == keys.at(i - 1))
                return false;
        }
        for (const QVariant &item : map) {
            if (!accepts(item, depth + 1, elements))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

bool VariantImageReader::readVariant(QVariant *value, int depth)
{
    quint32 type = 0;
    qint8 isNull = 0;
    // The null flag must be 0 or 1 but is otherwise not used: the value that follows is read
    // either way.
    if (!readNumber(&type) || !readNumber(&isNull) || (isNull != 0 && isNull != 1))
        return false;
    // Clamping to QMetaType::User keeps an id above the int range from turning negative in the
    // cast, and every clamped id falls into readValue()'s default refusal.
    return readValue(int(qMin<quint32>(type, QMetaType::User)), value, depth);
}

bool VariantImageReader::readValue(int type, QVariant *value, int depth)
{
    switch (type) {
    case QMetaType::Bool:
        // The stored byte converts through bool, so any nonzero byte reads as true.
        return readNumberValue<qint8, bool>(value);
    case QMetaType::Int:
        return readNumberValue<qint32, int>(value);
    case QMetaType::UInt:
        return readNumberValue<quint32, uint>(value);
    case QMetaType::LongLong:
        return readNumberValue<qint64, qlonglong>(value);
    case QMetaType::ULongLong:
        return readNumberValue<quint64, qulonglong>(value);
    case QMetaType::Short:
        return readNumberValue<qint16, short>(value);
    case QMetaType::UShort:
        return readNumberValue<quint16, ushort>(value);
    case QMetaType::UChar:
        return readNumberValue<quint8, uchar>(value);
    case QMetaType::Double: {
        // The 64-bit big-endian pattern is turned into host order and then copied bitwise into the
        // double, without a type-punning cast.
        quint64 bits = 0;
        if (!readNumber(&bits))
            return false;
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        *value = QVariant(number);
        return true;
    }
    case QMetaType::QString: {
        QString string;
        if (!readString(&string))
            return false;
        *value = QVariant(string);
        return true;
    }
    case QMetaType::QByteArray: {
        QByteArray bytes;
        if (!readBytes(&bytes))
            return false;
        *value = QVariant(bytes);
        return true;
    }
    case QMetaType::QStringList:
        return readStringList(value);
    case QMetaType::QVariantList:
        return readList(value, depth);
    case QMetaType::QVariantMap:
        return readMap(value, depth);
    default:
        // Unknown and registered types included: their readers trust the data.
        return false;
    }
}

bool VariantImageReader::readList(QVariant *value, int depth)
{
    quint32 count = 0;
    // Depth is checked before the count is read, and readCount() charges all entries up front, so
    // an oversized count fails at once instead of after reading items.
    if (depth >= MaxDepth || !readCount(&count))
        return false;
    QVariantList list;
    for (quint32 i = 0; i < count; ++i) {
        QVariant item;
        if (!readVariant(&item, depth + 1))
            return false;
        list.append(item);
    }
    *value = list;
    return true;
}

bool VariantImageReader::readMap(QVariant *value, int depth)
{
    quint32 count = 0;
    if (depth >= MaxDepth || !readCount(&count))
        return false;
    QVariantMap map;
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        QVariant item;
        // The key is checked for a repeat before its value is read: QMap::insert() would overwrite
        // silently, and the map would no longer match its image.
        if (!readString(&key) || map.contains(key) || !readVariant(&item, depth + 1))
            return false;
        map.insert(key, item);
    }
    *value = map;
    return true;
}

bool VariantImageReader::readStringList(QVariant *value)
{
    quint32 count = 0;
    if (!readCount(&count))
        return false;
    QStringList list;
    for (quint32 i = 0; i < count; ++i) {
        QString string;
        if (!readString(&string))
            return false;
        list.append(string);
    }
    *value = list;
    return true;
}

bool VariantImageReader::readString(QString *string)
{
    quint32 size = 0;
    if (!readNumber(&size))
        return false;
    if (size == NullLength) {
        *string = QString();
        return true;
    }
    // UTF-16 in big-endian order, two bytes a unit.
    const uchar *data = size % 2 == 0 ? take(size) : nullptr;
    if (!data)
        return false;
    // The size fits in an int here because take() already bounded it by the image size, at most
    // MaxBytes.
    QString result(int(size / 2), Qt::Uninitialized);
    for (int i = 0; i < result.size(); ++i)
        result[i] = QChar(qFromBigEndian<quint16>(data + 2 * i));
    *string = result;
    return true;
}

bool VariantImageReader::readBytes(QByteArray *bytes)
{
    quint32 size = 0;
    if (!readNumber(&size))
        return false;
    if (size == NullLength) {
        *bytes = QByteArray();
        return true;
    }
    const uchar *data = take(size);
    if (!data)
        return false;
    *bytes = QByteArray(reinterpret_cast<const char *>(data), int(size));
    return true;
}

bool VariantImageReader::readCount(quint32 *count)
{
    // The comparison is against the budget left, not the limit: after 1000 entries a count of 24
    // passes and 25 fails. m_elements never exceeds MaxElements, so the subtraction is never
    // negative.
    if (!readNumber(count) || *count > quint32(MaxElements - m_elements))
        return false;
    m_elements += int(*count);
    return true;
}

template <typename Stored, typename Value>
bool VariantImageReader::readNumberValue(QVariant *value)
{
    Stored number = 0;
    if (!readNumber(&number))
        return false;
    *value = QVariant::fromValue(Value(number));
    return true;
}

template <typename T>
bool VariantImageReader::readNumber(T *number)
{
    const uchar *data = take(sizeof(T));
    if (!data)
        return false;
    *number = qFromBigEndian<T>(data);
    return true;
}

const uchar *VariantImageReader::take(quint32 size)
{
    // The remaining length is compared as unsigned, so a huge declared length fails here instead
    // of wrapping the position.
    if (size > quint32(m_image.size() - m_position))
        return nullptr;
    const uchar *data = reinterpret_cast<const uchar *>(m_image.constData()) + m_position;
    m_position += int(size);
    return data;
}
