#include "notificationproperty.h"

#include "quilletnotification.h"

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
    if (!m_property.isReadable()) {
        const QMetaObject &metaObject = QuilletNotification::staticMetaObject;
        const int index = metaObject.indexOfProperty(m_utf8Name.constData());
        if (index >= 0)
            m_property = metaObject.property(index);
    }
    return m_property.isReadable() ? m_property.read(notification) : QVariant();
}

// Qt 5.15 deprecates the ordering operators of QVariant; their ordering is the one meant here.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
bool VariantLess::operator()(const QVariant &left, const QVariant &right) const
{
    return left < right;
}
QT_WARNING_POP
