#ifndef NOTIFICATIONFILTER_H
#define NOTIFICATIONFILTER_H

#include "notificationproperty.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <optional>

class QuilletNotification;

// One property filter of a notification list: a property of the notification, a comparator and
// a value. QML gives it as a map with the keys "property", "comparator" and "value".
class NotificationFilter
{
public:
    // The filter the map describes; nothing when one of the three keys is missing. Neither the
    // property name nor the comparator is checked: an unknown comparator lets everything pass.
    static std::optional<NotificationFilter> fromMap(const QVariantMap &map);

    QVariantMap toMap() const;
    bool accepts(const QuilletNotification *notification) const;

    // Equal property names, comparators and values.
    bool operator==(const NotificationFilter &other) const;

private:
    enum class Comparator { Equal, NotEqual, Greater, GreaterOrEqual, Less, LessOrEqual, Match, NoMatch, Unknown };

    NotificationFilter(const QString &property, const QString &comparator, const QVariant &value);
    bool matches(const QVariant &notificationValue) const;

    NotificationProperty m_property;
    QString m_comparatorText;
    Comparator m_comparator;
    QVariant m_value;
    // "match" and "!match" compile the value once; an invalid expression never matches.
    QRegularExpression m_expression;
};

#endif
