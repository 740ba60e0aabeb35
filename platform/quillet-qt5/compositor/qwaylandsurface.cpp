/*
 * Holds a surface's class name, title, window properties and transient parent. Each setter emits
 * only when something really changes. The base sendInterfaceOp refuses every operation; subclasses
 * such as ClientSurface override it.
 */
#include "qwaylandsurface.h"

QWaylandSurface::QWaylandSurface(QObject *parent)
    : QObject(parent)
{
}

QWaylandSurface::~QWaylandSurface() = default;

QString QWaylandSurface::className() const
{
    return m_className;
}

void QWaylandSurface::setClassName(const QString &className)
{
    if (m_className == className)
        return;
    m_className = className;
    emit classNameChanged();
}

QString QWaylandSurface::title() const
{
    return m_title;
}

void QWaylandSurface::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    emit titleChanged();
}

QVariantMap QWaylandSurface::windowProperties() const
{
    return m_windowProperties;
}

void QWaylandSurface::setWindowProperty(const QString &name, const QVariant &value)
{
    // A missing key reads as an invalid QVariant, so presence is compared too. Removing an absent
    // name returns here. Setting an existing value again also returns.
    if (m_windowProperties.value(name) == value && m_windowProperties.contains(name) == value.isValid())
        return;
    if (value.isValid())
        m_windowProperties.insert(name, value);
    else
        m_windowProperties.remove(name);
    // A removal reports the invalid value it was given.
    emit windowPropertyChanged(name, value);
    emit windowPropertiesChanged();
}

QWaylandSurface *QWaylandSurface::transientParent() const
{
    return m_transientParent;
}

void QWaylandSurface::setTransientParent(QWaylandSurface *parent)
{
    // The guarded pointer turns null if the parent is destroyed, and no signal is emitted then.
    m_transientParent = parent;
}

bool QWaylandSurface::sendInterfaceOp(QWaylandSurfaceOp &)
{
    return false;
}
