/*
 * Forwards both requestSimPin variants to the agent, the argumentless one as an empty path, and
 * auto-relays the agent's requestCanceled signal.
 */
#include "pinqueryadaptor.h"

#include "pinqueryagent.h"

PinQueryAdaptor::PinQueryAdaptor(PinQueryAgent *agent)
    : QDBusAbstractAdaptor(agent)
    , m_agent(agent)
{
    setAutoRelaySignals(true);
}

PinQueryAdaptor::~PinQueryAdaptor() = default;

void PinQueryAdaptor::requestSimPin()
{
    requestSimPin(QString());
}

void PinQueryAdaptor::requestSimPin(const QString &modemPath)
{
    m_agent->requestSimPin(modemPath);
}
