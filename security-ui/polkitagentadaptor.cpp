/*
 * Forwards polkit's two agent calls to the PolkitAgent it was built with, dropping the action id
 * and the icon; the agent reads the current D-Bus message itself, which is valid only during this
 * call.
 */
#include "polkitagentadaptor.h"

#include "polkitagent.h"

// Parenting to the agent puts this interface on the agent's object path when it is registered with
// ExportAdaptors.
PolkitAgentAdaptor::PolkitAgentAdaptor(PolkitAgent *agent)
    : QDBusAbstractAdaptor(agent)
    , m_agent(agent)
{
}

void PolkitAgentAdaptor::BeginAuthentication(const QString &, const QString &message, const QString &,
                                             const QMap<QString, QString> &details, const QString &cookie,
                                             const QVector<PolkitIdentity> &identities)
{
    m_agent->beginAuthentication(message, details, cookie, identities);
}

void PolkitAgentAdaptor::CancelAuthentication(const QString &cookie)
{
    m_agent->cancelAuthentication(cookie);
}
