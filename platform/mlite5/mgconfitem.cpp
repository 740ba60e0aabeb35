/*
 * Mirrors one configuration key held by the shared DConfBackend. The key is read and watched on
 * construction, and its value is cached in m_value and re-read only when a change notification
 * touches it. set() writes to the backend without touching m_value, which changes only in
 * refresh().
 */
#include "mgconfitem.h"

#include "dconfbackend.h"

using MLite::DConfBackend;

MGConfItem::MGConfItem(const QString &key, QObject *parent)
    : QObject(parent)
    , m_key(key)
{
    DConfBackend *backend = DConfBackend::instance();
    m_value = backend->read(m_key);
    backend->watch(m_key);
    connect(backend, &DConfBackend::changed, this, &MGConfItem::refresh);
}

MGConfItem::~MGConfItem()
{
    DConfBackend::instance()->unwatch(m_key);
}

QString MGConfItem::key() const
{
    return m_key;
}

QVariant MGConfItem::value() const
{
    return m_value;
}

QVariant MGConfItem::value(const QVariant &defaultValue) const
{
    return m_value.isValid() ? m_value : defaultValue;
}

void MGConfItem::set(const QVariant &value)
{
    DConfBackend::instance()->write(m_key, value);
}

void MGConfItem::unset()
{
    set(QVariant());
}

void MGConfItem::sync()
{
    DConfBackend::instance()->sync();
}

void MGConfItem::refresh(const QStringList &changedPaths)
{
    const bool touched = std::any_of(changedPaths.cbegin(), changedPaths.cend(),
                                     [this](const QString &path) { return DConfBackend::affects(path, m_key); });
    if (!touched)
        return;

    const QVariant current = DConfBackend::instance()->read(m_key);
    // Types are compared too, so a change from int 1 to string "1" still counts as a change.
    if (current == m_value && current.userType() == m_value.userType())
        return;
    m_value = current;
    emit valueChanged();
}
