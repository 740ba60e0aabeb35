#ifndef NOTIFICATIONPROPERTY_H
#define NOTIFICATIONPROPERTY_H

#include <QByteArray>
#include <QMetaProperty>
#include <QString>
#include <QVariant>

class QuilletNotification;

// A property of QuilletNotification named at run time (by a filter, a grouping). The name is
// looked up in the class's meta-object on first use and the result kept; a name the class lacks
// is looked up again on every read, which yields an invalid variant.
class NotificationProperty
{
public:
    explicit NotificationProperty(const QString &name = QString());

    const QString &name() const;
    QVariant read(const QuilletNotification *notification) const;

private:
    QString m_name;
    QByteArray m_utf8Name;
    mutable QMetaProperty m_property;
};

// An ordering of variants by exact value, by which group keys are kept: by type first, then by
// value, strings case-sensitively, lists and maps element by element. (Qt 5's own ordering
// converts between types, ignores case and takes every two maps or lists as equal.)
struct VariantLess
{
    bool operator()(const QVariant &left, const QVariant &right) const;
    // Negative, zero or positive as `left` orders before, with or after `right`.
    static int compare(const QVariant &left, const QVariant &right);
};

#endif
