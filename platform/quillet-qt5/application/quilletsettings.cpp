/*
 * Holds the process-wide lockscreen visibility flag, made on first instance() under the
 * application object.
 */
#include "quilletsettings.h"

#include <QCoreApplication>
#include <QPointer>

QuilletSettings *QuilletSettings::instance()
{
    static QPointer<QuilletSettings> settings;
    // The QPointer turns null once the object is deleted, so a later call makes a new one.
    if (!settings)
        settings = new QuilletSettings(QCoreApplication::instance());
    return settings;
}

QuilletSettings::QuilletSettings(QObject *parent)
    : QObject(parent)
{
}

bool QuilletSettings::lockscreenVisible() const
{
    return m_lockscreenVisible;
}

void QuilletSettings::setLockscreenVisible(bool visible)
{
    if (m_lockscreenVisible == visible)
        return;
    m_lockscreenVisible = visible;
    emit lockscreenVisibleChanged();
}
