/*
 * Hands out values from a fuzz input in order: each read consumes bytes from the front, and a read
 * yields zero once nothing is left.
 */
#include "fuzzinput.h"

FuzzInput::FuzzInput(const uint8_t *data, size_t size)
    : m_data(data)
    , m_size(size)
{
}

bool FuzzInput::atEnd() const
{
    return m_size == 0;
}

quint8 FuzzInput::byte()
{
    if (m_size == 0)
        return 0;
    --m_size;
    return *m_data++;
}

quint16 FuzzInput::u16()
{
    // The first byte is the low byte, so bytes 0x34 then 0x12 give 0x1234.
    return quint16(byte()) | quint16(quint16(byte()) << 8);
}

quint32 FuzzInput::u32()
{
    return quint32(u16()) | (quint32(u16()) << 16);
}

quint64 FuzzInput::u64()
{
    return quint64(u32()) | (quint64(u32()) << 32);
}

int FuzzInput::below(int bound)
{
    if (bound <= 0)
        return 0;
    // The result is taken modulo bound, so with bound 3 the value 0x0005 gives 2.
    return int(u16() % quint32(bound));
}

QByteArray FuzzInput::bytes(int maxSize)
{
    const size_t wanted = size_t(below(maxSize + 1));
    // The length is drawn first and then clipped to the bytes that remain.
    const size_t taken = qMin(wanted, m_size);
    const QByteArray result(reinterpret_cast<const char *>(m_data), int(taken));
    m_data += taken;
    m_size -= taken;
    return result;
}

QString FuzzInput::text(int maxSize)
{
    return QString::fromUtf8(bytes(maxSize));
}

QString FuzzInput::word(const QStringList &words, int maxSize)
{
    // A choice equal to the list size selects free text instead of a listed word.
    const int choice = below(words.size() + 1);
    return choice < words.size() ? words.at(choice) : text(maxSize);
}
