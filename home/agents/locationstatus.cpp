/*
 * Works out a positioning state from the Geoclue providers on the session bus. At creation, each
 * described provider that is currently registered is asked for GetStatus asynchronously, and
 * StatusChanged signals from any sender are followed. Both paths store a status under the sender's
 * unique name, but only after watch() has ensured that the sender's departure will be reported. A
 * departure drops the entry. Every change ends in recompute(), which folds all stored statuses
 * into one State and emits the signals for the properties whose values changed.
 */
#include "locationstatus.h"

#include "homepaths.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString GeoclueInterface = QStringLiteral("org.freedesktop.Geoclue");
const int StatusAcquiring = 2;
const int StatusAvailable = 3;

} // namespace

LocationStatus::LocationStatus(QObject *parent)
    : LocationStatus(HomePaths::geoclueProvidersDirectory(), parent)
{
}

LocationStatus::LocationStatus(const QString &providersDirectory, QObject *parent)
    : QObject(parent)
    , m_watcher(new QDBusServiceWatcher(this))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_watcher->setConnection(bus);
    // Only departures are watched; a provider's presence becomes known through its own signal or
    // reply.
    m_watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &LocationStatus::serviceUnregistered);

    // Subscribed before asking, so a change between a provider's answer and the subscription
    // cannot be missed.
    bus.connect(QString(), QString(), GeoclueInterface, QStringLiteral("StatusChanged"),
                this, SLOT(positionProviderStatusChanged(int)));

    askDescribedProviders(providersDirectory);
}

void LocationStatus::askDescribedProviders(const QString &providersDirectory)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name list is fetched synchronously, once; without a bus interface it is empty and no
    // provider is asked.
    const QStringList registered = bus.interface() ? bus.interface()->registeredServiceNames().value() : QStringList();
    const QFileInfoList files = QDir(providersDirectory).entryInfoList({ QStringLiteral("*.provider") },
                                                                       QDir::Files | QDir::Readable);
    for (const QFileInfo &file : files) {
        QSettings provider(file.absoluteFilePath(), QSettings::IniFormat);
        provider.beginGroup(QStringLiteral("Geoclue Provider"));
        const QString service = provider.value(QStringLiteral("Service")).toString();
        const QString path = provider.value(QStringLiteral("Path")).toString();
        // A provider file that lacks Service or Path, or names a service not on the bus right now,
        // is skipped.
        if (service.isEmpty() || !registered.contains(service) || path.isEmpty())
            continue;

        QDBusMessage call = QDBusMessage::createMethodCall(service, path, GeoclueInterface, QStringLiteral("GetStatus"));
        // The watcher is parented to this object and is deleted in the finish handler.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, &LocationStatus::providerGetStatusFinished);
    }
}

bool LocationStatus::enabled() const
{
    return m_state != Off;
}

bool LocationStatus::connected() const
{
    // PartialFix does not count as connected.
    return m_state == Fix;
}

QString LocationStatus::path() const
{
    return QStringLiteral("system_settings/connectivity/gps_and_location/enable_location");
}

LocationStatus::State LocationStatus::state() const
{
    return m_state;
}

void LocationStatus::positionProviderStatusChanged(int status)
{
    // Direct calls are ignored, because without a D-Bus message there is no sender to key the
    // status by.
    if (!calledFromDBus())
        return;
    const QString sender = message().service();
    if (sender.isEmpty() || !watch(sender))
        return;
    m_providerStatus.insert(sender, status);
    recompute();
}

void LocationStatus::serviceUnregistered(const QString &service)
{
    m_watcher->removeWatchedService(service);
    m_providerStatus.remove(service);
    recompute();
}

void LocationStatus::providerGetStatusFinished(QDBusPendingCallWatcher *watcher)
{
    watcher->deleteLater();
    const QDBusPendingReply<int> reply = *watcher;
    // The reply's sender is the provider's unique name, whichever name it was asked under.
    const QString sender = reply.reply().service();
    if (sender.isEmpty())
        return;
    // An error reply, or a provider that has already left, removes any earlier status for that
    // name instead of storing a new one.
    if (reply.isError() || !watch(sender))
        m_providerStatus.remove(sender);
    else
        m_providerStatus.insert(sender, reply.value());
    recompute();
}

bool LocationStatus::watch(const QString &uniqueName)
{
    // A name that is already watched was checked when its watch began.
    if (m_watcher->watchedServices().contains(uniqueName))
        return true;
    m_watcher->addWatchedService(uniqueName);
    // A provider that left before the watch began would never be reported gone.
    const QDBusConnectionInterface *bus = m_watcher->connection().interface();
    if (bus && bus->isServiceRegistered(uniqueName))
        return true;
    m_watcher->removeWatchedService(uniqueName);
    return false;
}

void LocationStatus::recompute()
{
    State state = Off;
    // Statuses 2 and 3 combine in any order: {2} gives Acquiring, {3} gives Fix, and {2, 3} gives
    // PartialFix. Other values add nothing, so an empty map, or one holding only other values,
    // gives Off.
    for (const int status : qAsConst(m_providerStatus)) {
        if (status == StatusAcquiring) {
            if (state == Off)
                state = Acquiring;
            else if (state == Fix)
                state = PartialFix;
        } else if (status == StatusAvailable) {
            if (state == Off)
                state = Fix;
            else if (state == Acquiring)
                state = PartialFix;
        }
    }
    if (state == m_state)
        return;

    // The old derived values are read before m_state changes. For example, going from Acquiring to
    // PartialFix emits only stateChanged.
    const bool wasEnabled = enabled();
    const bool wasConnected = connected();
    m_state = state;
    emit stateChanged();
    if (enabled() != wasEnabled)
        emit enabledChanged();
    if (connected() != wasConnected)
        emit connectedChanged();
}
