/*
 * Talks to the resource manager over the system bus for one ResourceSet: acquire() sends an
 * asynchronous Acquire whose true reply, like a later Granted signal, ends in handleGranted(),
 * while Lost or release() clears the grant. m_requested and m_granted gate everything, so nothing
 * is granted without an outstanding request and resourcesGranted() fires once per grant.
 */
#include "resourceset.h"

#include "resource.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace ResourcePolicy {

QString ResourceSet::service()
{
    return QStringLiteral("org.velmoraos.resource");
}

QString ResourceSet::path()
{
    return QStringLiteral("/org/velmoraos/resource");
}

QString ResourceSet::interface()
{
    return QStringLiteral("org.velmoraos.resource.Manager");
}

ResourceSet::ResourceSet(const QString &applicationClass, QObject *parent)
    : QObject(parent)
    , m_applicationClass(applicationClass)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    bus.connect(service(), path(), interface(), QStringLiteral("Granted"), this, SLOT(handleGranted()));
    bus.connect(service(), path(), interface(), QStringLiteral("Lost"), this, SLOT(handleLost()));
}

ResourceSet::~ResourceSet()
{
    release();
}

void ResourceSet::addResourceObject(Resource *resource)
{
    m_resources.emplace_back(resource);
}

void ResourceSet::setAlwaysReply()
{
    m_alwaysReply = true;
}

QStringList ResourceSet::resourceNames() const
{
    QStringList names;
    for (const auto &resource : m_resources)
        names.append(resource->name());
    return names;
}

bool ResourceSet::isGranted() const
{
    return m_granted;
}

bool ResourceSet::acquire()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    // An empty set is never sent; a false return means no request is outstanding.
    if (!bus.isConnected() || m_resources.empty())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service(), path(), interface(), QStringLiteral("Acquire"));
    call.setArguments({ m_applicationClass, resourceNames(), m_alwaysReply });
    // Set before the reply can arrive, so both the reply and an early Granted signal are accepted;
    // release() clears it, and a reply still in flight is then ignored.
    m_requested = true;
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &ResourceSet::acquired);
    return true;
}

bool ResourceSet::release()
{
    if (!m_requested)
        return false;
    // Cleared even when no Release can be sent, so isGranted() is false once release() has run.
    m_requested = false;
    m_granted = false;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return false;
    // Only when someone is there to hear it; no daemon, nothing to give back.
    if (!bus.interface() || !bus.interface()->isServiceRegistered(service()))
        return false;
    return bus.send(QDBusMessage::createMethodCall(service(), path(), interface(), QStringLiteral("Release")));
}

void ResourceSet::acquired(QDBusPendingCallWatcher *call)
{
    call->deleteLater();
    const QDBusPendingReply<bool> reply = *call;
    // No manager, or one that refuses: stay ungranted without a word.
    if (reply.isError() || !m_requested || !reply.value())
        return;
    handleGranted();
}

void ResourceSet::handleGranted()
{
    // Stops a reply and a Granted signal for the same request from both emitting, and stops grants
    // after release().
    if (!m_requested || m_granted)
        return;
    m_granted = true;
    emit resourcesGranted();
}

void ResourceSet::handleLost()
{
    if (!m_granted)
        return;
    m_granted = false;
    emit lostResources();
}

} // namespace ResourcePolicy
