/*
 * Wraps one libqofono SimManager, a child of this object: every getter reads it directly and its
 * change signals are relayed as they come, so this object keeps no state of its own.
 */
#include "qofonoextsiminfo.h"

#include <qofonosimmanager.h>

QOfonoExtSimInfo::QOfonoExtSimInfo(QObject *parent)
    : QObject(parent)
    , m_sim(new QOfonoSimManager(this))
{
    // The SimManager's signals carry the same arguments as this object's, so they are connected
    // straight through.
    connect(m_sim, &QOfonoSimManager::modemPathChanged, this, &QOfonoExtSimInfo::modemPathChanged);
    connect(m_sim, &QOfonoSimManager::validChanged, this, &QOfonoExtSimInfo::validChanged);
    connect(m_sim, &QOfonoSimManager::serviceProviderNameChanged, this, &QOfonoExtSimInfo::serviceProviderNameChanged);
    connect(m_sim, &QOfonoSimManager::subscriberIdentityChanged, this, &QOfonoExtSimInfo::subscriberIdentityChanged);
}

QOfonoExtSimInfo::~QOfonoExtSimInfo() = default;

QString QOfonoExtSimInfo::modemPath() const
{
    return m_sim->modemPath();
}

void QOfonoExtSimInfo::setModemPath(const QString &path)
{
    // Setting the path it already has returns here, without calling the SimManager's setter.
    if (m_sim->modemPath() == path)
        return;
    m_sim->setModemPath(path);
}

bool QOfonoExtSimInfo::valid() const
{
    return m_sim->isValid();
}

QString QOfonoExtSimInfo::serviceProviderName() const
{
    return m_sim->serviceProviderName();
}

QString QOfonoExtSimInfo::subscriberIdentity() const
{
    return m_sim->subscriberIdentity();
}
