/*
 * Serves the agent's D-Bus calls. Each call first goes through the org.bluez caller check. Dial
 * then answers numbers over the length bound with InvalidArgs and forwards accepted ones to the
 * agent's Dial slot by name.
 */
#include "voicecalladaptor.h"

#include "daemoncallercheck.h"
#include "voicecallagent.h"

namespace {
const QString Bluez = QStringLiteral("org.bluez");
}

VoicecallAdaptor::VoicecallAdaptor(VoicecallAgent *agent)
    : QDBusAbstractAdaptor(agent)
    , m_agent(agent)
{
    setAutoRelaySignals(true);
}

void VoicecallAdaptor::Dial(const QString &number)
{
    if (!DaemonCallerCheck::fromDaemon(*m_agent, Bluez))
        return;
    if (!VoicecallAgent::isWithinLengthBound(number)) {
        m_agent->sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Number too long"));
        return;
    }
    QMetaObject::invokeMethod(m_agent, "Dial", Q_ARG(QString, number));
}

void VoicecallAdaptor::Release()
{
    DaemonCallerCheck::fromDaemon(*m_agent, Bluez);
}
