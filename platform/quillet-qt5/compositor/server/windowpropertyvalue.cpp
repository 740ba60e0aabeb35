/*
 * Parses one serialized variant sent by a client. Reader walks the byte buffer, taking big-endian
 * numbers and raw byte runs while counting what is left. decode() reads the four-byte type and one
 * flag byte, then the payload that type calls for. Any short read, unknown type, odd string length
 * or leftover byte gives an invalid QVariant. For example, the 12 bytes 00 00 00 0c, 00, 00 00 00
 * 03 and three more decode to a three-byte array.
 */
#include "windowpropertyvalue.h"

#include <QString>
#include <QtEndian>
#include <cstring>

namespace {
// Type numbers of the stream format (QMetaType ids), fixed by the format itself.
enum StreamType : quint32 { Bool = 1, Int = 2, UInt = 3, LongLong = 4, ULongLong = 5, Double = 6, String = 10, ByteArray = 12 };

// Cursor over a byte buffer that it does not copy; m_data and m_left move together, so m_left is
// the count of unread bytes from m_data.
class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_data(reinterpret_cast<const uchar *>(bytes.constData()))
        , m_left(bytes.size())
    {
    }

    template<typename T>
    bool read(T *value)
    {
        // Fails without moving when fewer than sizeof(T) bytes remain, so a truncated number never
        // reads past the buffer.
        if (m_left < int(sizeof(T)))
            return false;
        *value = qFromBigEndian<T>(m_data);
        skip(sizeof(T));
        return true;
    }

    // Hands out a pointer into the buffer, not a copy, which stays valid only while the
    // constructor's QByteArray lives; a negative count is refused, as is one longer than what is
    // left.
    bool take(int count, const uchar **start)
    {
        if (count < 0 || m_left < count)
            return false;
        *start = m_data;
        skip(count);
        return true;
    }

    bool atEnd() const { return m_left == 0; }

private:
    void skip(int count)
    {
        m_data += count;
        m_left -= count;
    }

    const uchar *m_data;
    int m_left;
};
} // namespace

QVariant WindowPropertyValue::decode(const QByteArray &bytes, int maxBytes)
{
    // The whole encoded value is held to maxBytes before anything is read.
    if (bytes.size() > maxBytes)
        return QVariant();
    Reader reader(bytes);
    quint32 type = 0;
    quint8 isNull = 0;
    if (!reader.read(&type) || !reader.read(&isNull))
        return QVariant();

    QVariant value;
    switch (type) {
    case Bool: {
        quint8 v = 0;
        if (!reader.read(&v))
            return QVariant();
        value = bool(v);
        break;
    }
    case Int: {
        qint32 v = 0;
        if (!reader.read(&v))
            return QVariant();
        value = int(v);
        break;
    }
    case UInt: {
        quint32 v = 0;
        if (!reader.read(&v))
            return QVariant();
        value = uint(v);
        break;
    }
    case LongLong: {
        qint64 v = 0;
        if (!reader.read(&v))
            return QVariant();
        value = qlonglong(v);
        break;
    }
    case ULongLong: {
        quint64 v = 0;
        if (!reader.read(&v))
            return QVariant();
        value = qulonglong(v);
        break;
    }
    case Double: {
        // A double travels as its eight bytes in big-endian order; reading them as an integer
        // fixes the byte order, and memcpy then reuses the bits unchanged.
        quint64 bits = 0;
        if (!reader.read(&bits))
            return QVariant();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        value = v;
        break;
    }
    case String:
    case ByteArray: {
        quint32 length = 0;
        if (!reader.read(&length))
            return QVariant();
        const uchar *start = nullptr;
        // A length of all ones is the stream's mark for a null string or byte array; no payload
        // follows, and a null value of the type results.
        if (length == 0xffffffffu) {
            value = type == String ? QVariant(QString()) : QVariant(QByteArray());
            break;
        }
        // Comparing with maxBytes first keeps length within int range for the cast. A string is
        // UTF-16 code units of two bytes each, so an odd length is refused, and a length of 6
        // gives three characters.
        if (length > quint32(maxBytes) || (type == String && length % 2) || !reader.take(int(length), &start))
            return QVariant();
        if (type == ByteArray) {
            value = QByteArray(reinterpret_cast<const char *>(start), int(length));
        } else {
            QString text(int(length / 2), Qt::Uninitialized);
            for (int i = 0; i < text.size(); ++i)
                text[i] = QChar(qFromBigEndian<quint16>(start + 2 * i));
            value = text;
        }
        break;
    }
    default:
        return QVariant();
    }
    // Bytes left over after the payload make the whole value invalid.
    return reader.atEnd() ? value : QVariant();
}
