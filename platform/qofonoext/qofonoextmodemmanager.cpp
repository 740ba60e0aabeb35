/*
 * Tracks oFono's modems and their SIM slots and derives lists from them: modems listed, modems
 * powered, and SIM presence per listed modem, plus an error count and modem error signals from an
 * extra oFono interface. One shared instance follows the oFono manager; syncModems() keeps one
 * Modem record per modem path, in oFono's order, each with its own SimManager. Every change from
 * oFono, a modem or a SIM leads to refresh(), which recomputes all derived state from the records
 * before emitting any signal. The manager is valid once oFono is up and the error count has been
 * read, and becomes ready once every modem's state has been known at the same time.
 */
#include "qofonoextmodemmanager.h"

#include <qofonomanager.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>
#include <limits>
#include <optional>
#include <qofonomodem.h>
#include <qofonosimmanager.h>

namespace {
const QString SimManagerInterface = QStringLiteral("org.ofono.SimManager");
// The oFono type of a modem with a SIM slot; Bluetooth hands-free modems ("hfp") and others
// share no SIM with the device.
const QString HardwareType = QStringLiteral("hardware");

const QString OfonoService = QStringLiteral("org.ofono");
const QString ErrorsPath = QStringLiteral("/");
const QString ErrorsInterface = QStringLiteral("org.velmoraos.ofono.ModemErrors");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString ErrorCountProperty = QStringLiteral("ErrorCount");
const int MaximumErrorTextLength = 1024;

// An error count as the interface sends it: a non-negative integer within the range of int.
std::optional<int> readCount(const QVariant &value)
{
    bool ok = false;
    switch (value.userType()) {
    case QMetaType::UInt: {
        const uint count = value.toUInt(&ok);
        if (ok && count <= uint(std::numeric_limits<int>::max()))
            return int(count);
        return std::nullopt;
    }
    case QMetaType::Int: {
        const int count = value.toInt(&ok);
        if (ok && count >= 0)
            return count;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}
}

struct QOfonoExtModemManager::Modem
{
    QString path;
    QSharedPointer<QOfonoModem> modem;
    QOfonoSimManager *sim = nullptr; // child of the manager
    bool listed = false; // a hardware modem whose state has been read: one of availableModems
    std::optional<bool> present; // Present as last read from its SimManager; unset while unknown

    // A modem whose properties are not yet read counts as powered off.
    bool enabled() const { return modem->isValid() && modem->powered(); }
    bool isHardware() const { return modem->type() == HardwareType; }
    bool hasSimManager() const { return modem->interfaces().contains(SimManagerInterface); }
    // Its type is read and, for a SIM slot, whether it holds a SIM.
    bool stateKnown() const
    {
        return modem->isValid() && (!isHardware() || !hasSimManager() || sim->isValid());
    }
    std::optional<bool> readPresence() const
    {
        // Returning nullopt instead of false lets refresh() tell an unread SIM from an empty slot.
        if (!modem->isValid() || !hasSimManager() || !sim->isValid())
            return std::nullopt;
        return sim->present();
    }
};

QSharedPointer<QOfonoExtModemManager> QOfonoExtModemManager::instance()
{
    // Only a weak reference is kept: the instance lives while some caller holds it, and once the
    // last holder lets go, the next call builds a new one.
    static QWeakPointer<QOfonoExtModemManager> shared;
    QSharedPointer<QOfonoExtModemManager> manager = shared.toStrongRef();
    if (!manager) {
        manager.reset(new QOfonoExtModemManager);
        shared = manager;
    }
    return manager;
}

QOfonoExtModemManager::QOfonoExtModemManager()
    : m_ofono(QOfonoManager::instance())
{
    // Both a change in oFono's availability and a change in its modem list lead to the same full
    // resync.
    connect(m_ofono.data(), &QOfonoManager::availableChanged, this, &QOfonoExtModemManager::syncModems);
    connect(m_ofono.data(), &QOfonoManager::modemsChanged, this, &QOfonoExtModemManager::syncModems);
    // QtDBus delivers these only from the current owner of oFono's name.
    QDBusConnection bus = QDBusConnection::systemBus();
    // Both subscriptions match only signals from the object at path "/".
    bus.connect(OfonoService, ErrorsPath, ErrorsInterface, QStringLiteral("ModemError"), this,
                SLOT(handleModemError(QString, QString, QString)));
    bus.connect(OfonoService, ErrorsPath, PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                SLOT(handleErrorPropertiesChanged(QString, QVariantMap, QStringList)));
    // The first sync also starts the error count read when oFono is already up.
    syncModems();
}

QOfonoExtModemManager::~QOfonoExtModemManager()
{
    qDeleteAll(m_modems);
}

void QOfonoExtModemManager::syncModems()
{
    const QStringList paths = m_ofono->available() ? m_ofono->modems() : QStringList();
    if (!m_ofono->available()) {
        // A restarted oFono counts from its own start.
        m_errorCountRead = false;
        // Clearing the request flag lets the next appearance of oFono start a new read and makes a
        // reply still in flight be ignored.
        m_errorCountRequested = false;
        setErrorCount(0);
    } else if (!m_errorCountRequested) {
        readErrorCount();
    }

    QList<Modem *> kept;
    for (Modem *modem : qAsConst(m_modems)) {
        if (paths.contains(modem->path)) {
            kept.append(modem);
        } else {
            // The SimManager is a child of the manager, so it is deleted explicitly; otherwise it
            // would live on until the manager does.
            delete modem->sim;
            delete modem;
        }
    }
    m_modems = kept;
    for (const QString &path : paths) {
        if (std::none_of(m_modems.cbegin(), m_modems.cend(), [&path](const Modem *m) { return m->path == path; }))
            addModem(path);
    }
    // Keep oFono's order.
    std::sort(m_modems.begin(), m_modems.end(),
              [&paths](const Modem *a, const Modem *b) { return paths.indexOf(a->path) < paths.indexOf(b->path); });
    refresh();
}

void QOfonoExtModemManager::addModem(const QString &path)
{
    auto *modem = new Modem;
    modem->path = path;
    modem->modem = QOfonoModem::instance(path);
    // The SimManager also serves as the context of the modem connections below, so deleting it in
    // syncModems() drops them, even if the shared QOfonoModem lives on.
    modem->sim = new QOfonoSimManager(this);
    modem->sim->setModemPath(path);
    m_modems.append(modem);

    QOfonoModem *ofonoModem = modem->modem.data();
    connect(ofonoModem, &QOfonoModem::validChanged, modem->sim, [this] { refresh(); });
    connect(ofonoModem, &QOfonoModem::poweredChanged, modem->sim, [this] { refresh(); });
    connect(ofonoModem, &QOfonoModem::interfacesChanged, modem->sim, [this] { refresh(); });
    connect(ofonoModem, &QOfonoModem::typeChanged, modem->sim, [this] { refresh(); });
    connect(modem->sim, &QOfonoSimManager::validChanged, this, &QOfonoExtModemManager::refresh);
    connect(modem->sim, &QOfonoSimManager::presenceChanged, this, &QOfonoExtModemManager::refresh);
}

// Recomputes the whole state, then announces what changed: every handler sees the new state.
void QOfonoExtModemManager::refresh()
{
    // Until the error count has been read the manager stays invalid, and so unready.
    const bool valid = m_ofono->available() && m_ofono->isValid() && m_errorCountRead;
    QStringList available;
    QStringList enabled;
    QList<bool> presentSims;
    QList<QPair<int, bool>> simFlips; // (index, present) of SIMs whose Present value turned over
    bool allKnown = true;
    for (Modem *modem : qAsConst(m_modems)) {
        const bool known = modem->stateKnown();
        allKnown = allKnown && known;
        const bool wasListed = modem->listed;
        // Listing is sticky: once a hardware modem's state has been known, it stays listed even
        // while its state is unknown again. Other modem types never get listed.
        modem->listed = modem->listed || (known && modem->isHardware());
        const std::optional<bool> previous = modem->present;
        // Presence is refreshed for unlisted modems too, so the next comparison starts from the
        // latest reading.
        modem->present = modem->readPresence();
        if (!modem->listed)
            continue;

        // Discovery, and a SimManager appearing or going with the modem's power, is no flip.
        if (wasListed && previous && modem->present && *previous != *modem->present)
            simFlips.append({ int(available.size()), *modem->present });
        available.append(modem->path);
        if (modem->enabled())
            enabled.append(modem->path);
        // A SIM whose presence is unknown counts as absent.
        presentSims.append(modem->present.value_or(false));
    }
    // Once ready, a modem still being read stays out of the lists instead of making the whole
    // manager unready until it is.
    const bool ready = valid && (m_ready || allKnown);

    // Old values are captured before the fields are overwritten, so each comparison sees the
    // previous state.
    const QList<bool> previousSims = m_presentSims;
    const int previousCount = presentSimCount();
    const bool validChanges = valid != m_valid;
    const bool availableChanges = available != m_available;
    const bool enabledChanges = enabled != m_enabled;
    const bool readyChanges = ready != m_ready;
    m_valid = valid;
    m_available = available;
    m_enabled = enabled;
    m_presentSims = presentSims;
    m_ready = ready;

    if (validChanges)
        emit validChanged(m_valid);
    if (availableChanges)
        emit availableModemsChanged(m_available);
    if (enabledChanges)
        emit enabledModemsChanged(m_enabled);
    if (m_presentSims != previousSims)
        emit presentSimsChanged(m_presentSims);
    // Per-SIM flips follow the whole-list signal, so a handler of either already sees the full new
    // list.
    for (const QPair<int, bool> &flip : qAsConst(simFlips))
        emit presentSimChanged(flip.first, flip.second);
    if (presentSimCount() != previousCount)
        emit presentSimCountChanged(presentSimCount());
    if (readyChanges)
        emit readyChanged(m_ready);
}

bool QOfonoExtModemManager::valid() const { return m_valid; }
bool QOfonoExtModemManager::ready() const { return m_ready; }
QStringList QOfonoExtModemManager::availableModems() const { return m_available; }
QStringList QOfonoExtModemManager::enabledModems() const { return m_enabled; }
QList<bool> QOfonoExtModemManager::presentSims() const { return m_presentSims; }

int QOfonoExtModemManager::presentSimCount() const
{
    return int(std::count(m_presentSims.cbegin(), m_presentSims.cend(), true));
}

bool QOfonoExtModemManager::simPresentAt(int index) const
{
    // An index outside the list reads as no SIM.
    return m_presentSims.value(index, false);
}

int QOfonoExtModemManager::errorCount() const
{
    return m_errorCount;
}

void QOfonoExtModemManager::readErrorCount()
{
    // The flag is set before sending so that a syncModems() meanwhile does not send a second Get.
    m_errorCountRequested = true;
    QDBusMessage get = QDBusMessage::createMethodCall(OfonoService, ErrorsPath, PropertiesInterface, QStringLiteral("Get"));
    get.setArguments({ ErrorsInterface, ErrorCountProperty });
    // The watcher is parented to the manager and deletes itself once finished.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (!m_errorCountRequested || m_errorCountRead)
            return; // oFono went away meanwhile
        // Without the interface (plain oFono) the count is 0.
        const QDBusPendingReply<QDBusVariant> reply = *call;
        m_errorCountRead = true;
        // A failed call or an unusable value gives 0 yet still counts as read, so the manager can
        // become valid without the interface.
        setErrorCount(reply.isValid() ? readCount(reply.value().variant()).value_or(0) : 0);
        // Reading the count can make the manager valid, so the derived state is recomputed.
        refresh();
    });
}

void QOfonoExtModemManager::setErrorCount(int count)
{
    if (m_errorCount == count)
        return;
    m_errorCount = count;
    emit errorCountChanged(m_errorCount);
}

void QOfonoExtModemManager::handleErrorPropertiesChanged(const QString &interface, const QVariantMap &changed,
                                                         const QStringList &)
{
    // Changes before the first read are ignored so the Get result sets the starting value; the
    // invalidated list is not used.
    if (interface != ErrorsInterface || !m_errorCountRead)
        return;
    const auto value = changed.constFind(ErrorCountProperty);
    if (value == changed.constEnd())
        return;
    // A change with an unusable value leaves the count as it was.
    if (const std::optional<int> count = readCount(value.value()))
        setErrorCount(*count);
}

void QOfonoExtModemManager::handleModemError(const QString &path, const QString &name, const QString &error)
{
    // Errors are dropped while the manager is invalid, including before the first error count
    // read.
    if (!m_valid)
        return;
    // Any over-long text drops the whole error instead of truncating it; the limit is counted in
    // QChars.
    if (path.size() > MaximumErrorTextLength || name.size() > MaximumErrorTextLength
        || error.size() > MaximumErrorTextLength)
        return;
    emit modemError(path, name, error);
}
