/*
 * Exposes one policy setting chosen by type. Setting the type swaps in the matching configuration
 * item and forwards its changes, and value() maps what is stored to allow or deny.
 */
#include "policyvalue.h"

#include "mgconfitem.h"

namespace Velmora {

PolicyValue::PolicyValue(QObject *parent)
    : QObject(parent)
{
}

PolicyValue::~PolicyValue() = default;

int PolicyValue::policyType() const
{
    return m_type;
}

void PolicyValue::setPolicyType(int type)
{
    if (m_type == type)
        return;
    m_type = type;
    // Deleting the old item also drops its connection, so changes to the previous key stop
    // arriving.
    delete m_key;
    m_key = nullptr;
    const QString key = keyOf(type);
    if (!key.isEmpty()) {
        m_key = new MGConfItem(key, this);
        connect(m_key, &MGConfItem::valueChanged, this, &PolicyValue::valueChanged);
    }
    emit policyTypeChanged();
    // Emitted on every type change, since the new value may differ even when the new key is unset.
    emit valueChanged();
}

QVariant PolicyValue::value() const
{
    if (!m_key)
        return QVariant();
    // An unset key allows; a value that is not a bool cannot say "allowed" and denies.
    const QVariant stored = m_key->value();
    if (!stored.isValid())
        return true;
    return stored.userType() == QMetaType::Bool ? stored : QVariant(false);
}

QString PolicyValue::keyOf(int type)
{
    switch (type) {
    case ScreenshotEnabled:
        return QStringLiteral("/velmora/policy/screenshot_enabled");
    default:
        return QString();
    }
}

} // namespace Velmora
