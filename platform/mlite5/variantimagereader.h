#ifndef VARIANTIMAGEREADER_H
#define VARIANTIMAGEREADER_H

#include <QByteArray>
#include <QVariant>

// Reads the image that QDataStream (version Qt_5_15) writes for a QVariant: the type id, the
// null flag, then the value. Unlike QDataStream it accepts only the types a D-Bus call can carry
// (booleans, integers, doubles, strings, byte arrays, string lists, lists and string-keyed
// maps), checks every length against the bytes that remain before it allocates, and bounds
// nesting, element count and size. The image may come from anyone: anything else, truncated
// data or trailing bytes fail the read.
class VariantImageReader
{
public:
    static constexpr int MaxBytes = 64 * 1024;
    static constexpr int MaxDepth = 8;   // nested lists and maps
    static constexpr int MaxElements = 1024; // list, string-list and map entries, all levels together

    // The value of an image that holds exactly one variant; false on anything else.
    static bool read(const QByteArray &image, QVariant *value);
    // Whether `value` holds only the accepted types within the nesting and element limits, so
    // that its image reads back (the size limit still applies to the image).
    static bool accepts(const QVariant &value);
    // Booleans and the integer and floating-point types a D-Bus call carries.
    static bool isNumberType(int type);

private:
    explicit VariantImageReader(const QByteArray &image);

    bool readVariant(QVariant *value, int depth);
    bool readValue(int type, QVariant *value, int depth);
    bool readList(QVariant *value, int depth);
    bool readMap(QVariant *value, int depth);
    bool readStringList(QVariant *value);
    bool readString(QString *string);
    bool readBytes(QByteArray *bytes);
    bool readCount(quint32 *count);
    template <typename T>
    bool readNumber(T *number);
    // A number stored as `Stored`, held as a `Value` variant.
    template <typename Stored, typename Value>
    bool readNumberValue(QVariant *value);
    // The next `size` bytes, or null when fewer remain.
    const uchar *take(quint32 size);

    static bool accepts(const QVariant &value, int depth, int *elements);

    const QByteArray m_image;
    int m_position = 0;
    int m_elements = 0;
};

#endif
