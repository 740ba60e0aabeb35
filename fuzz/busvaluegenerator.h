#ifndef BUSVALUEGENERATOR_H
#define BUSVALUEGENERATOR_H

#include "fuzzinput.h"

#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QDBusArgument;

// Builds D-Bus values from a fuzz input, as Qt values ready to be marshalled into a message:
// every basic type (descriptors and object paths included), strings and byte arrays, string
// lists, variants in variants, and arrays, structures and dictionaries, marshalled through
// QDBusArgument where Qt has no plain type for them. Map keys come mostly from the dictionary
// given. Element count and payload are bounded, so any input gives a message of moderate size;
// nesting (MaxDepth containers, variants included) and signatures stay within what the D-Bus
// wire format allows, since libdbus does not check what it is asked to write.
class BusValueGenerator
{
public:
    static constexpr int MaxDepth = 30; // libdbus takes 32
    static constexpr int MaxSignature = 200; // of one structure; the wire format takes 255
    static constexpr int MaxElements = 2048;
    static constexpr int MaxText = 4096;

    BusValueGenerator(FuzzInput *input, const QStringList &keys);

    // A value to go into a variant ("v") that sits inside `depth` containers.
    QVariant value(int depth);
    // A string-keyed dictionary of variants ("a{sv}") inside `depth` containers.
    QVariantMap variantMap(int depth);
    QStringList stringList();
    QString objectPath();
    QString key();

private:
    enum Basic { Boolean, Byte, Int16, UInt16, Int32, UInt32, Int64, UInt64, Double, String, ObjectPath,
                 Signature, UnixFd, BasicCount };

    QVariant basic(int kind);
    void appendBasic(QDBusArgument &argument, int kind);
    static int metaTypeOf(int kind);
    QVariant container(int depth);
    QVariant containerOfShape(int shape, int depth);
    // Appends a structure and its members; `signature` is what is left of the signature.
    void appendStructure(QDBusArgument &argument, int depth, int *signature);
    bool take(int elements);

    // Basic kinds allowed here: Qt cannot copy a QDBusArgument that holds a descriptor, so
    // descriptors go only into variants, lists and maps outside one.
    int basicKinds() const;

    FuzzInput *m_input;
    int m_insideArgument = 0;
    QStringList m_keys;
    int m_elements = MaxElements;
};

#endif
