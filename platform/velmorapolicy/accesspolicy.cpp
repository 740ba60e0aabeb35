/*
 * Caches two boolean policy settings read from configuration items. Each cache is refreshed when
 * its item reports a change, and a signal is emitted only when the boolean flips.
 */
#include "accesspolicy.h"

#include "mgconfitem.h"

namespace Velmora {

// Members initialise in declaration order, so each item exists before allows() reads it for the
// cached flag.
AccessPolicy::AccessPolicy(QObject *parent)
    : QObject(parent)
    , m_camera(new MGConfItem(cameraKey(), this))
    , m_browser(new MGConfItem(browserKey(), this))
    , m_cameraEnabled(allows(m_camera))
    , m_browserEnabled(allows(m_browser))
{
    // this is the context object, so the connection ends with the object. An unchanged result,
    // such as one non-bool replacing another, emits nothing.
    connect(m_camera, &MGConfItem::valueChanged, this, [this] {
        const bool enabled = allows(m_camera);
        if (enabled == m_cameraEnabled)
            return;
        m_cameraEnabled = enabled;
        emit cameraEnabledChanged();
    });
    connect(m_browser, &MGConfItem::valueChanged, this, [this] {
        const bool enabled = allows(m_browser);
        if (enabled == m_browserEnabled)
            return;
        m_browserEnabled = enabled;
        emit browserEnabledChanged();
    });
}

AccessPolicy::~AccessPolicy() = default;

bool AccessPolicy::cameraEnabled() const
{
    return m_cameraEnabled;
}

bool AccessPolicy::browserEnabled() const
{
    return m_browserEnabled;
}

QString AccessPolicy::cameraKey()
{
    return QStringLiteral("/velmora/policy/camera_enabled");
}

QString AccessPolicy::browserKey()
{
    return QStringLiteral("/velmora/policy/browser_enabled");
}

bool AccessPolicy::allows(const MGConfItem *key)
{
    // Unset allows; anything but a bool cannot say "allowed".
    const QVariant stored = key->value();
    if (!stored.isValid())
        return true;
    // A string "true" or an int 1 gives false: only a stored bool true allows.
    return stored.userType() == QMetaType::Bool && stored.toBool();
}

} // namespace Velmora
