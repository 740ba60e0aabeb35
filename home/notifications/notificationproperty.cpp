/*
 * Reads a named property from a notification through Qt's meta-object system and defines a total
 * order over QVariant values. NotificationProperty looks the name up lazily in
 * QuilletNotification's static meta-object and caches the QMetaProperty once it is found; an
 * unknown name reads as an invalid QVariant. VariantLess::compare() returns a negative, zero or
 * positive order: values of different types order by type id, and values of the same type by a
 * rule for that type, recursing into lists and maps.
 */
#include "notificationproperty.h"

#include "quilletnotification.h"

#include <QStringList>
#include <cmath>

// The UTF-8 copy is made once, since indexOfProperty() takes a C string.
NotificationProperty::NotificationProperty(const QString &name)
    : m_name(name)
    , m_utf8Name(name.toUtf8())
{
}

const QString &NotificationProperty::name() const
{
    return m_name;
}

QVariant NotificationProperty::read(const QuilletNotification *notification) const
{
    // A failed lookup leaves m_property unreadable, so it is retried on every read; a found
    // property is cached in the mutable member.
    if (!m_property.isReadable()) {
        const QMetaObject &metaObject = QuilletNotification::staticMetaObject;
        const int index = metaObject.indexOfProperty(m_utf8Name.constData());
        if (index >= 0)
            m_property = metaObject.property(index);
    }
    return m_property.isReadable() ? m_property.read(notification) : QVariant();
}

namespace {

template <typename T>
int compareOrdered(const T &left, const T &right)
{
    // Needs only operator<, so types offering just that operator work: 3 against 5 gives -1, and 5
    // against 3 gives 1.
    return left < right ? -1 : (right < left ? 1 : 0);
}

int compareDoubles(double left, double right)
{
    // NaN orders after every number and equals itself, so the ordering stays strict and weak.
    if (std::isnan(left) || std::isnan(right))
        return compareOrdered(std::isnan(left), std::isnan(right));
    return compareOrdered(left, right);
}

template <typename Sequence, typename Compare>
int compareSequences(const Sequence &left, const Sequence &right, Compare compareElements)
{
    auto l = left.cbegin();
    auto r = right.cbegin();
    for (; l != left.cend() && r != right.cend(); ++l, ++r) {
        if (const int order = compareElements(*l, *r))
            return order;
    }
    // After a shared prefix the shorter sequence orders first: ["a"] against ["a", "b"] gives
    // compareOrdered(false, true), which is -1.
    return compareOrdered(l != left.cend(), r != right.cend());
}

template <typename Map>
int compareMaps(const Map &left, const Map &right)
{
    // The keys in one order, whatever the map type keeps them in.
    QStringList leftKeys = left.keys();
    QStringList rightKeys = right.keys();
    leftKeys.sort();
    rightKeys.sort();
    // Key lists are compared before values, so maps with different keys never reach the value
    // comparison.
    if (const int order = compareSequences(leftKeys, rightKeys, [](const QString &l, const QString &r) { return l.compare(r); }))
        return order;
    for (const QString &key : qAsConst(leftKeys)) {
        if (const int order = VariantLess::compare(left.value(key), right.value(key)))
            return order;
    }
    return 0;
}

} // namespace

int VariantLess::compare(const QVariant &left, const QVariant &right)
{
    // Types come first: an int and a double never compare equal, whatever their values, and order
    // by their meta-type ids.
    if (left.userType() != right.userType())
        return compareOrdered(left.userType(), right.userType());
    switch (left.userType()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::Bool:
        return compareOrdered(left.toBool(), right.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return compareOrdered(left.toLongLong(), right.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return compareOrdered(left.toULongLong(), right.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return compareDoubles(left.toDouble(), right.toDouble());
    case QMetaType::QString:
        return left.toString().compare(right.toString());
    case QMetaType::QByteArray:
        return compareOrdered(left.toByteArray(), right.toByteArray());
    case QMetaType::QDateTime:
        // Compared as milliseconds since the epoch, so equal instants given in different time
        // zones compare equal.
        return compareOrdered(left.toDateTime().toMSecsSinceEpoch(), right.toDateTime().toMSecsSinceEpoch());
    case QMetaType::QStringList:
        return compareSequences(left.toStringList(), right.toStringList(),
                                [](const QString &l, const QString &r) { return l.compare(r); });
    case QMetaType::QVariantList:
        return compareSequences(left.toList(), right.toList(), &VariantLess::compare);
    case QMetaType::QVariantMap:
        return compareMaps(left.toMap(), right.toMap());
    case QMetaType::QVariantHash:
        return compareMaps(left.toHash(), right.toHash());
    default:
        // Any other type by its text form, the most exact order it offers in general.
        return left.toString().compare(right.toString());
    }
}

bool VariantLess::operator()(const QVariant &left, const QVariant &right) const
{
    return compare(left, right) < 0;
}
