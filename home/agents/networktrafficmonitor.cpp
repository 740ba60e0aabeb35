/*
 * Tracks network traffic for the status bar through a ConnMan traffic counter exported on the
 * system bus. setPolling and componentComplete decide when the counter is registered with
 * ConnMan's manager: nothing is registered before the QML component is complete, and a change to
 * interval or accuracy registers it again. ConnMan then calls Usage with byte counts. For each
 * direction, a report updates the stored counts, restarts a hold timer on growth and sets the busy
 * flag; the timer's expiry or a Release clears the flags. Flag changes are collected first and
 * signalled afterwards.
 */
#include "networktrafficmonitor.h"

#include "connmancounteradaptor.h"
#include "homelogging.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>

namespace {

const QString Connman = QStringLiteral("net.connman");

// Counts the instances in this process, so two monitors get different counter paths.
int nextInstanceNumber()
{
    static int instances = 0;
    return ++instances;
}

QDBusMessage managerCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Connman, QStringLiteral("/"), QStringLiteral("net.connman.Manager"), method);
    call.setArguments(arguments);
    return call;
}

// A count as ConnMan sends it: present and an unsigned 64-bit number.
bool readCount(const QVariantMap &counters, const QString &key, quint64 *count)
{
    const QVariant value = counters.value(key);
    if (!value.isValid())
        return false;
    bool ok = false;
    *count = value.toULongLong(&ok);
    return ok;
}

} // namespace

NetworkTrafficMonitor::NetworkTrafficMonitor(QObject *parent)
    : QObject(parent)
    , m_counterPath(QStringLiteral("/NetworkTrafficMonitor_%1_%2").arg(QCoreApplication::applicationPid()).arg(nextInstanceNumber()))
{
    m_download.key = QStringLiteral("RX.Bytes");
    m_upload.key = QStringLiteral("TX.Bytes");
    m_download.holdTimer.setSingleShot(true);
    m_upload.holdTimer.setSingleShot(true);
    connect(&m_download.holdTimer, &QTimer::timeout, this, [this] {
        handleHoldExpired(m_download, &NetworkTrafficMonitor::downloadingChanged);
    });
    connect(&m_upload.holdTimer, &QTimer::timeout, this, [this] {
        handleHoldExpired(m_upload, &NetworkTrafficMonitor::uploadingChanged);
    });

    // The adaptor is parented to this monitor, and ExportAdaptors below publishes its slots at the
    // counter path.
    new ConnmanCounterAdaptor(this);
    QDBusConnection::systemBus().registerObject(m_counterPath, this, QDBusConnection::ExportAdaptors);
}

NetworkTrafficMonitor::~NetworkTrafficMonitor()
{
    // The counter is unregistered only while polling after completion, which is the state in which
    // it was registered.
    if (m_polling && m_componentComplete)
        unregisterCounter();
    m_download.holdTimer.stop();
    m_upload.holdTimer.stop();
    QDBusConnection::systemBus().unregisterObject(m_counterPath);
}

bool NetworkTrafficMonitor::polling() const
{
    return m_polling;
}

void NetworkTrafficMonitor::setPolling(bool polling)
{
    if (m_polling == polling)
        return;
    m_polling = polling;
    // Before completion only the flag is stored; componentComplete registers the counter later.
    if (m_componentComplete) {
        if (polling) {
            registerCounter();
        } else {
            // Without a counter nothing reports traffic any more, so the flags cannot stay set.
            unregisterCounter();
            emitTrafficChanges(clearTraffic());
        }
    }
    emit pollingChanged();
}

int NetworkTrafficMonitor::interval() const
{
    return m_interval;
}

void NetworkTrafficMonitor::setInterval(int seconds)
{
    if (m_interval == seconds)
        return;
    m_interval = seconds;
    // When a counter is registered, the change takes effect at once: the counter is unregistered
    // and then registered again with the new value.
    reregisterCounter();
    emit intervalChanged();
}

int NetworkTrafficMonitor::accuracy() const
{
    return m_accuracy;
}

void NetworkTrafficMonitor::setAccuracy(int accuracy)
{
    if (m_accuracy == accuracy)
        return;
    m_accuracy = accuracy;
    reregisterCounter();
    emit accuracyChanged();
}

QString NetworkTrafficMonitor::servicePrefix() const
{
    return m_servicePrefix;
}

void NetworkTrafficMonitor::setServicePrefix(const QString &prefix)
{
    if (m_servicePrefix == prefix)
        return;
    // The prefix affects only later Usage calls; the default empty prefix accepts every service.
    m_servicePrefix = prefix;
    emit servicePrefixChanged();
}

bool NetworkTrafficMonitor::downloading() const
{
    return m_download.active;
}

bool NetworkTrafficMonitor::uploading() const
{
    return m_upload.active;
}

QString NetworkTrafficMonitor::counterPath() const
{
    return m_counterPath;
}

void NetworkTrafficMonitor::classBegin()
{
}

void NetworkTrafficMonitor::componentComplete()
{
    m_componentComplete = true;
    if (m_polling)
        registerCounter();
}

// A negative accuracy or interval is sent as 0.
void NetworkTrafficMonitor::registerCounter()
{
    // ConnMan's RegisterCounter takes (o, u, u): the numbers go as uint32.
    const QDBusMessage call = managerCall(QStringLiteral("RegisterCounter"),
                                          { QVariant::fromValue(QDBusObjectPath(m_counterPath)),
                                            QVariant::fromValue(quint32(qMax(0, m_accuracy))),
                                            QVariant::fromValue(quint32(qMax(0, m_interval))) });
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *reply) {
        reply->deleteLater();
        // Success needs no action. On failure, Release turns polling off and clears the flags,
        // just as when ConnMan releases the counter.
        if (!reply->isError())
            return;
        qCWarning(lcHome) << "Failed to register counter";
        qCWarning(lcHome) << reply->error().message();
        Release();
    });
}

void NetworkTrafficMonitor::unregisterCounter()
{
    // The reply is not waited for.
    QDBusConnection::systemBus().asyncCall(managerCall(QStringLiteral("UnregisterCounter"),
                                                       { QVariant::fromValue(QDBusObjectPath(m_counterPath)) }));
}

void NetworkTrafficMonitor::reregisterCounter()
{
    if (!m_componentComplete || !m_polling)
        return;
    unregisterCounter();
    registerCounter();
}

void NetworkTrafficMonitor::Usage(const QDBusObjectPath &service, const QVariantMap &home, const QVariantMap &roaming)
{
    if (!service.path().startsWith(m_servicePrefix))
        return;

    // Both directions are updated before any signal is emitted, so handlers see both flags already
    // current.
    TrafficChanges changes;
    changes.downloading = updateDirection(m_download, home, roaming);
    changes.uploading = updateDirection(m_upload, home, roaming);
    emitTrafficChanges(changes);
}

void NetworkTrafficMonitor::Release()
{
    if (!m_polling)
        return;
    // A Release from ConnMan ends polling without sending UnregisterCounter.
    m_polling = false;
    const TrafficChanges changes = clearTraffic();
    emit pollingChanged();
    emitTrafficChanges(changes);
}

bool NetworkTrafficMonitor::updateCounts(Direction &direction, const QVariantMap &home, const QVariantMap &roaming)
{
    bool grew = false;
    const std::pair<const QVariantMap *, quint64 *> sources[] = { { &home, &direction.homeBytes },
                                                                  { &roaming, &direction.roamingBytes } };
    // The home counts are handled before the roaming counts. For example, a stored 1000 followed
    // by a reported 1500 is growth, while a later report of 200 is stored but is not growth.
    for (const auto &source : sources) {
        quint64 count = 0;
        // A count that is missing, not numeric or unchanged is skipped.
        if (!readCount(*source.first, direction.key, &count) || count == *source.second)
            continue;
        // A count that went down was reset; it is stored but is no traffic.
        grew = grew || count > *source.second;
        *source.second = count;
    }
    return grew;
}

bool NetworkTrafficMonitor::updateDirection(Direction &direction, const QVariantMap &home, const QVariantMap &roaming)
{
    if (updateCounts(direction, home, roaming)) {
        // The hold outlasts one report interval: interval 2 gives 2100 ms, so steady traffic
        // reported every 2 s restarts the timer before it fires.
        direction.holdTimer.start(m_interval * 1000 + 100);
        return setActive(direction, true);
    }
    // A report without growth, while the hold is still running, leaves the flag set until the
    // timer fires.
    if (!direction.holdTimer.isActive())
        return setActive(direction, false);
    return false;
}

bool NetworkTrafficMonitor::setActive(Direction &direction, bool active)
{
    if (direction.active == active)
        return false;
    direction.active = active;
    return true;
}

void NetworkTrafficMonitor::handleHoldExpired(Direction &direction, void (NetworkTrafficMonitor::*changed)())
{
    direction.holdTimer.stop();
    // The signal is passed as a member pointer, so one handler serves both directions.
    if (setActive(direction, false))
        emit (this->*changed)();
}

NetworkTrafficMonitor::TrafficChanges NetworkTrafficMonitor::clearTraffic()
{
    // Stopping the timers keeps a pending expiry from firing after the flags are cleared.
    m_download.holdTimer.stop();
    m_upload.holdTimer.stop();
    return { setActive(m_download, false), setActive(m_upload, false) };
}

void NetworkTrafficMonitor::emitTrafficChanges(TrafficChanges changes)
{
    if (changes.downloading)
        emit downloadingChanged();
    if (changes.uploading)
        emit uploadingChanged();
}
