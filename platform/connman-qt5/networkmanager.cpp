/*
 * Mirrors ConnMan's list of technologies into NetworkTechnology objects, keyed by object path and
 * owned by the manager as children. The constructor subscribes to TechnologyAdded and
 * TechnologyRemoved on "/", watches the service come and go, and asks for the list once. When the
 * service registers, the list is read again; when it unregisters, every technology is deleted.
 * Each of these paths ends by emitting technologiesChanged(), and getTechnology() searches what
 * they leave by type.
 */
#include "networkmanager.h"
#include "networktechnology.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDebug>

namespace {

const QString Service = QStringLiteral("net.connman");
const QString Interface = QStringLiteral("net.connman.Manager");
// ConnMan knows a handful of technologies; a longer list is not trusted.
constexpr int MaximumTechnologies = 32;

} // namespace

NetworkManager::NetworkManager(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    bus.connect(Service, QStringLiteral("/"), Interface, QStringLiteral("TechnologyAdded"), this,
                SLOT(handleTechnologyAdded(QDBusObjectPath, QVariantMap)));
    bus.connect(Service, QStringLiteral("/"), Interface, QStringLiteral("TechnologyRemoved"), this,
                SLOT(handleTechnologyRemoved(QDBusObjectPath)));
    auto *watcher = new QDBusServiceWatcher(Service, bus,
                                            QDBusServiceWatcher::WatchForRegistration
                                                | QDBusServiceWatcher::WatchForUnregistration,
                                            this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &NetworkManager::readTechnologies);
    connect(watcher, &QDBusServiceWatcher::serviceUnregistered, this, &NetworkManager::clearTechnologies);
    // The watcher reports only later registrations, so a ConnMan that is already running is read
    // here.
    readTechnologies();
}

NetworkManager::~NetworkManager() = default;

NetworkTechnology *NetworkManager::getTechnology(const QString &type) const
{
    // The hash is keyed by path, so finding a type means a linear scan; should two entries share a
    // type, hash order decides which is returned.
    for (NetworkTechnology *technology : m_technologies) {
        if (technology->type() == type)
            return technology;
    }
    return nullptr;
}

void NetworkManager::readTechnologies()
{
    const QDBusMessage call = QDBusMessage::createMethodCall(Service, QStringLiteral("/"), Interface,
                                                             QStringLiteral("GetTechnologies"));
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    // The watcher is a child of this manager, so a manager destroyed before the reply takes the
    // watcher and this connection with it.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *watcher) {
        // The watcher is still emitting, so it must not be deleted at once.
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        // The signature check guards the demarshalling below; an error reply, for example when
        // ConnMan is absent, leaves the current list untouched.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a(oa{sv})"))
            return;
        const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
        argument.beginArray();
        // Entries past the first 32 are not read.
        for (int count = 0; !argument.atEnd() && count < MaximumTechnologies; ++count) {
            QDBusObjectPath path;
            QVariantMap properties;
            argument.beginStructure();
            argument >> path >> properties;
            argument.endStructure();
            // A path already known, for example through a TechnologyAdded that arrived before this
            // reply, keeps its object, and the reply's properties for it are dropped.
            if (!m_technologies.contains(path.path()))
                m_technologies.insert(path.path(), new NetworkTechnology(path.path(), properties, this));
        }
        argument.endArray();
        emit technologiesChanged();
    });
}

void NetworkManager::clearTechnologies()
{
    qDeleteAll(m_technologies);
    m_technologies.clear();
    emit technologiesChanged();
}

void NetworkManager::handleTechnologyAdded(const QDBusObjectPath &path, const QVariantMap &properties)
{
    // Duplicates are ignored, and nothing is added once the hash holds 32 entries.
    if (m_technologies.contains(path.path()) || m_technologies.size() >= MaximumTechnologies)
        return;
    m_technologies.insert(path.path(), new NetworkTechnology(path.path(), properties, this));
    emit technologiesChanged();
}

void NetworkManager::handleTechnologyRemoved(const QDBusObjectPath &path)
{
    // take() removes the entry and returns null for an unknown path, so an unknown path emits no
    // signal.
    NetworkTechnology *technology = m_technologies.take(path.path());
    if (!technology)
        return;
    delete technology;
    emit technologiesChanged();
}
