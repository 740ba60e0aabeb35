#ifndef FUZZINPUT_H
#define FUZZINPUT_H

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// Reads choices from a fuzz input front to back. Once the input is used up every read gives
// zero or empty values, so a decoder built on it always ends.
class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size);

    bool atEnd() const;
    quint8 byte();
    quint16 u16();
    quint32 u32();
    quint64 u64();
    // A value in [0, bound), 0 when bound is 0.
    int below(int bound);
    // Up to maxSize bytes, the length taken from the input first.
    QByteArray bytes(int maxSize);
    // Text decoded as UTF-8 (invalid sequences become replacement characters).
    QString text(int maxSize);
    // A word of `words`, or now and then free text.
    QString word(const QStringList &words, int maxSize = 64);

private:
    const uint8_t *m_data;
    size_t m_size;
};

#endif
