/*
 * Registers the agent object and its adaptor on the system bus. It then registers with BlueZ's
 * voice-call manager right away if org.bluez is present, and again each time the service watcher
 * reports it registered. A dial request that passes the adaptor ends in the dialNumber signal.
 * Because the watcher reports every new registration, a BlueZ restart leads to a fresh
 * RegisterAgent.
 */
#include "voicecallagent.h"

#include "homelogging.h"
#include "voicecalladaptor.h"
#include "voicecallinterface.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

namespace {
const QString AgentPath = QStringLiteral("/com/korvo/Voicecall");
const QString Bluez = QStringLiteral("org.bluez");
}

VoicecallAgent::VoicecallAgent(QObject *parent)
    : QObject(parent)
{
    // The adaptor is parented to this agent, so it lives and dies with it.
    new VoicecallAdaptor(this);
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.registerObject(AgentPath, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcHome) << "Can't register /com/korvo/Voicecall object for the D-Bus service.";
        // On failure nothing else is set up: no watcher, no BlueZ registration, and the destructor
        // skips unregistering.
        return;
    }
    m_registered = true;

    m_bluezWatcher = new QDBusServiceWatcher(Bluez, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(m_bluezWatcher, &QDBusServiceWatcher::serviceRegistered, this, &VoicecallAgent::bluezRegistered);

    // When BlueZ is already running the watcher will not report it, so registration is done right
    // away.
    if (bus.interface() && bus.interface()->isServiceRegistered(Bluez))
        bluezRegistered();
    else
        qCDebug(lcHome) << "VoiceCall service is not registered";
}

VoicecallAgent::~VoicecallAgent()
{
    if (m_registered)
        QDBusConnection::systemBus().unregisterObject(AgentPath);
}

bool VoicecallAgent::isWithinLengthBound(const QString &number)
{
    return number.size() <= MaximumNumberLength;
}

void VoicecallAgent::Dial(const QString &number)
{
    qCDebug(lcHome) << "Voicecall agent dialing";
    emit dialNumber(number);
}

void VoicecallAgent::bluezRegistered()
{
    // Any proxy left from an earlier BlueZ instance is replaced by a new one.
    delete m_voiceCall;
    m_voiceCall = new VoiceCallInterface(QDBusConnection::systemBus(), this);

    // The reply is watched, so a refusal from BlueZ is logged as one rather than missed.
    auto *watcher = new QDBusPendingCallWatcher(m_voiceCall->RegisterAgent(QDBusObjectPath(AgentPath)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (call->isError())
            qCWarning(lcHome) << "VoiceCallAgent: cannot register VOICECALL AGENT at path" << AgentPath
                              << call->error().message();
        else
            qCDebug(lcHome) << "Registered VoiceCallAgent" << AgentPath;
    });
}
