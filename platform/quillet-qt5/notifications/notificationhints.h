#ifndef NOTIFICATIONHINTS_H
#define NOTIFICATIONHINTS_H

#include <QVariantHash>
#include <QVariantMap>

class QDBusArgument;

// Turns the hints of a Notify call into plain Qt values: booleans, integers, doubles, strings,
// byte arrays, and lists and string-keyed maps of them (structures become lists). A hint that
// holds anything else (descriptors, object paths, signatures, variants nested more than
// MaxNestedVariants deep) or goes beyond a limit below is dropped on its own; the notification
// keeps its other hints. Descriptors are thus never kept, nor passed on to other clients.
class NotificationHints
{
public:
    static constexpr int MaxHints = 64; // further hints, in key order, are dropped
    static constexpr int MaxKeyLength = 256;
    static constexpr int MaxDepth = 8; // nested arrays, structures and dictionaries
    static constexpr int MaxNestedVariants = 2;
    static constexpr int MaxElements = 1024; // all levels of one hint together
    static constexpr int MaxBytes = 256 * 1024; // text and byte-array payload of one hint

    static QVariantHash fromDBus(const QVariantMap &hints);

private:
    NotificationHints() = default;

    bool plainValue(const QVariant &value, int depth, int variants, QVariant *plain);
    bool plainArgument(const QDBusArgument &argument, int depth, int variants, QVariant *plain);
    bool plainContainer(const QDBusArgument &argument, int depth, int variants, QVariant *plain);
    bool plainMap(const QDBusArgument &argument, int depth, int variants, QVariant *plain);
    // Charges elements and payload bytes to this hint; false once it is over a limit.
    bool charge(int elements, qint64 bytes);

    int m_elements = 0;
    qint64 m_bytes = 0;
};

#endif
