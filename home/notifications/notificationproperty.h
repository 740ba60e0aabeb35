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

// Qt 5's ordering of variants (converting between compatible types before comparing), by
// which group keys are kept.
struct VariantLess
{
    bool operator()(const QVariant &left, const QVariant &right) const;
};

#endif
