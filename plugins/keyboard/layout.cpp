/*
 * Holds one layout's fixed description strings and a mutable enabled flag.
 */
#include "layout.h"

Layout::Layout(const QString &layout, const QString &name, const QString &languageCode,
               const QString &handler, const QString &settings, const QString &type,
               QObject *parent)
    : QObject(parent)
    , m_layout(layout)
    , m_name(name)
    , m_languageCode(languageCode)
    , m_handler(handler)
    , m_settings(settings)
    , m_type(type)
{
}

// An unchanged value returns false and emits no signal.
bool Layout::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return false;
    m_enabled = enabled;
    emit enabledChanged();
    return true;
}
