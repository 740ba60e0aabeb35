/*
 * Decides when QML must ask for a SIM PIN or PUK and publishes the decision as properties and the
 * showSimPinInput signal. One oFono SIM manager and one SIM info object are kept per modem. Modem,
 * SIM-state and provider-name changes run updateSimState, where evaluateSims picks a relevant
 * modem whose present SIM needs a code, skipping modems already handled in this cycle. A cycle
 * opens when showIfNeeded clears simPinCompleted and ends when that is set true again. Ending it
 * resets the requested modem and the handled list. Callers passing callerIsPrivileged can aim a
 * cycle at one modem. SIM insertion or removal may show a reboot warning dialog.
 */
#include "pinqueryagent.h"

#include "busname.h"
#include "homewindow.h"
#include "mgconfitem.h"
#include "pinqueryadaptor.h"
#include "privilegecheck.h"
#include "qmlpath.h"
#include "qofonoextmodemmanager.h"
#include "qofonoextsiminfo.h"
#include "shellwindow.h"

#include <QDBusConnection>
#include <QDebug>
#include <QQmlInfo>

#include <qofonomanager.h>
#include <qofonosimmanager.h>

namespace {

const QString ObjectPath = QStringLiteral("/com/korvo/PinQuery");
const QString ServiceName = QStringLiteral("com.korvo.PinQuery");
const QString WarningDocument = QStringLiteral("sim/SimReboot.qml");
// Unset at each construction.
const QString SubscriberIdentityKey = QStringLiteral("/apps/korvo-settings/cellular_subscriberidentity");
// Requested paths are only compared with oFono's, but kept for the cycle: no unbounded strings.
const int MaximumModemPathLength = 1024;
// A prefix: each modem's path is appended to it, giving one stored identity per modem.
const QString LastSubscriberIdentitiesKey = QStringLiteral("/apps/korvo-settings/last_cellular_subscriberidentities");

bool readBool(const QString &key)
{
    return MGConfItem(key).value(false).toBool();
}

// Only SimPin and SimPuk ask the user; any other pin type counts as nothing to ask.
bool needsPinOrPuk(const QOfonoSimManager *sim)
{
    const QOfonoSimManager::PinType type = sim->pinRequired();
    return type == QOfonoSimManager::SimPin || type == QOfonoSimManager::SimPuk;
}

} // namespace

PinQueryAgent::PinQueryAgent(QObject *parent)
    : QObject(parent)
    , m_ofonoManager(QOfonoManager::instance())
    , m_modemManager(QOfonoExtModemManager::instance())
    , m_adaptor(new PinQueryAdaptor(this))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Failure to export the object ends the process.
    if (!bus.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors))
        qFatal("Can't register /com/korvo/PinQuery object for the D-Bus service.");
    Quillet::claimBusName(bus, ServiceName, "Can't register com.korvo.PinQuery service on the session bus");

    m_simStatus = SimUndefined;
    m_simPinRequired = false;

    connect(m_ofonoManager.data(), &QOfonoManager::modemAdded, this, &PinQueryAgent::modemAdded);
    connect(m_ofonoManager.data(), &QOfonoManager::modemRemoved, this, &PinQueryAgent::modemRemoved);
    connect(m_ofonoManager.data(), &QOfonoManager::availableChanged, this, &PinQueryAgent::managerAvailable);
    QOfonoExtModemManager *modems = m_modemManager.data();
    connect(modems, &QOfonoExtModemManager::enabledModemsChanged, this, &PinQueryAgent::enabledModemsChanged);
    // Readiness and present-SIM changes re-run the full scan through managerAvailable, which also
    // adds modems that modemAdded ignored before the manager was ready.
    connect(modems, &QOfonoExtModemManager::readyChanged, this,
            [this] { managerAvailable(m_ofonoManager->available()); });
    connect(modems, &QOfonoExtModemManager::presentSimsChanged, this,
            [this] { managerAvailable(m_ofonoManager->available()); });
    connect(modems, &QOfonoExtModemManager::presentSimChanged, this, &PinQueryAgent::handlePresentSimChanged);

    MGConfItem(SubscriberIdentityKey).unset();
    m_rebootOnSimInsert = readBool(QStringLiteral("/desktop/quillet-korvo-home/reboot_on_sim_insert"));
    m_rebootWarningOnSimRemove = readBool(QStringLiteral("/desktop/quillet-korvo-home/reboot_warning_on_sim_remove"));

    // The agent is created on first use from QML: the shared managers may be ready already, and
    // then no signal of theirs would ever start the first evaluation.
    managerAvailable(m_ofonoManager->available());
}

PinQueryAgent::~PinQueryAgent()
{
    delete m_window.data();
}

bool PinQueryAgent::enabled() const { return m_enabled; }
bool PinQueryAgent::simPinRequired() const { return m_simPinRequired; }
bool PinQueryAgent::simPinCompleted() const { return m_simPinCompleted; }
PinQueryAgent::SimStatus PinQueryAgent::simStatus() const { return m_simStatus; }
PinQueryAgent::ModemStatus PinQueryAgent::modemStatus() const { return m_modemStatus; }
QString PinQueryAgent::modemPath() const { return m_modemPath; }
QString PinQueryAgent::simName() const { return m_simName; }
QString PinQueryAgent::simPinType() const { return m_simPinType; }

void PinQueryAgent::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
    // Enabling can show a pending query at once.
    showIfNeeded();
}

void PinQueryAgent::setSimPinCompleted(bool completed)
{
    if (m_simPinCompleted == completed)
        return;
    if (completed) {
        // The next cycle starts from all modems.
        m_requestedModemPath.clear();
        m_handledModems.clear();
    }
    m_simPinCompleted = completed;
    emit simPinCompletedChanged();
}

bool PinQueryAgent::isWindowVisible() const
{
    return m_window && m_window->isVisible();
}

// Emits requestCanceled for the current modem, then moves on, and returns true when no further
// modem needs a code, so the query can close. With a requested modem there is no next one, so the
// result is then always true.
bool PinQueryAgent::skipSimPin()
{
    emit requestCanceled(m_modemPath);
    return !handleNextSimPin();
}

// The current modem joins the handled list, which evaluateSims skips, and everything is evaluated
// again. The result says whether another modem still needs a code; finding a different one may
// emit showSimPinInput again.
bool PinQueryAgent::handleNextSimPin()
{
    if (!m_requestedModemPath.isEmpty())
        return false;
    m_handledModems.append(m_modemPath);
    simStateChanged();
    return m_simPinRequired;
}

void PinQueryAgent::requestSimPin(const QString &modemPath)
{
    // The checks run in order: privilege, path length, then readiness. A request arriving while
    // the window shows, or while a cycle is open (simPinCompleted false), is dropped.
    if (!Quillet::callerIsPrivileged(*this))
        return;
    // A path of 1,025 characters is refused, with InvalidArgs when it came over the bus.
    if (modemPath.size() > MaximumModemPathLength) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("Modem path too long"));
        return;
    }
    if (!m_modemManager->ready() || !m_ofonoManager->available() || isWindowVisible() || !m_simPinCompleted)
        return;
    m_requestedModemPath = modemPath;
    // The evaluation shows the query itself when it publishes a new SIM; show it here only when
    // it did not, so that QML is asked once.
    if (!updateSimState())
        showIfNeeded();
}

void PinQueryAgent::managerAvailable(bool available)
{
    if (!available || !m_modemManager->ready())
        return;
    const QStringList modems = m_ofonoManager->modems();
    if (modems.isEmpty()) {
        setModemStatus(NoModem);
        setSimStatus(NoSim);
        return;
    }
    // m_batchEnd is true only for the last listed modem, so with modems A, B and C only C's
    // modemAdded runs updateSimState, after all three are registered. It stays true afterwards, so
    // a modem added later by signal is evaluated at once.
    for (int i = 0; i < modems.size(); ++i) {
        m_batchEnd = i == modems.size() - 1;
        modemAdded(modems.at(i));
    }
    // Runs also when every modem was already tracked; modemAdded then returned early and evaluated
    // nothing.
    simStateChanged();
}

void PinQueryAgent::modemAdded(const QString &path)
{
    // A path already tracked is ignored, and so is any path before the modem manager is ready;
    // managerAvailable picks those up once readiness changes.
    if (m_simManagers.contains(path) || !m_modemManager->ready())
        return;

    auto *sim = new QOfonoSimManager(this);
    sim->setModemPath(path);
    connect(sim, &QOfonoSimManager::pinRequiredChanged, this, &PinQueryAgent::simStateChanged);
    connect(sim, &QOfonoSimManager::presenceChanged, this, &PinQueryAgent::simStateChanged);
    connect(sim, &QOfonoSimManager::validChanged, this, &PinQueryAgent::simStateChanged);
    connect(sim, &QOfonoSimManager::subscriberIdentityChanged, this, &PinQueryAgent::subscriberIdentityChanged);
    auto *info = new QOfonoExtSimInfo(this);
    info->setModemPath(path);
    // The name may be read after the SIM's state; a published SIM then gets its name too.
    connect(info, &QOfonoExtSimInfo::serviceProviderNameChanged, this, &PinQueryAgent::simStateChanged);
    m_simManagers.insert(path, sim);
    m_simInfos.insert(path, info);

    if (m_simManagers.size() == 1)
        setModemStatus(ModemReady);
    if (m_batchEnd)
        updateSimState();
}

void PinQueryAgent::modemRemoved(const QString &path)
{
    // Taking an unknown path yields null, which delete ignores.
    delete m_simManagers.take(path);
    delete m_simInfos.take(path);
    if (m_simManagers.isEmpty())
        setModemStatus(NoModem);
    // Published at once: QML must not go on showing a SIM that is gone.
    updateSimState();
}

void PinQueryAgent::enabledModemsChanged(const QStringList &modems)
{
    // While the stored list is empty, a new list is only stored. After that, the first modem
    // missing from the previous list becomes the requested modem and sets m_newModem, so [A]
    // followed by [A, B] requests B. Nothing is evaluated here; the next evaluation uses these
    // values.
    if (!m_enabledModems.isEmpty()) {
        for (const QString &modem : modems) {
            if (m_enabledModems.contains(modem))
                continue;
            qDebug("Enabled modems added. Check SIM PIN");
            m_newModem = true;
            m_requestedModemPath = modem;
            break;
        }
    }
    m_enabledModems = modems;
}

void PinQueryAgent::simStateChanged()
{
    // A SIM manager that is not yet valid triggers no evaluation; direct calls and other senders
    // always do.
    if (auto *sim = qobject_cast<QOfonoSimManager *>(sender())) {
        if (!sim->isValid())
            return;
    }
    updateSimState();
}

bool PinQueryAgent::updateSimState()
{
    const QString previousModemPath = m_modemPath;
    const QString previousSimName = m_simName;
    const QString previousSimPinType = m_simPinType;
    const SimStatus previousSimStatus = m_simStatus;
    const bool previousSimPinRequired = m_simPinRequired;
    // When evaluateSims gives up, no change signal is emitted and false is returned.
    if (!evaluateSims())
        return false;

    if (m_modemPath != previousModemPath)
        emit modemPathChanged();
    if (m_simName != previousSimName)
        emit simNameChanged();
    if (m_simPinType != previousSimPinType)
        emit simPinTypeChanged();
    if (m_simStatus != previousSimStatus)
        emit simStatusChanged();
    if (m_simPinRequired != previousSimPinRequired)
        emit simPinRequiredChanged();

    if (!m_simPinRequired) {
        // Nothing to ask: a request for one modem, or the modems skipped so far, must not
        // outlive this evaluation, or later requests of other modems would never be shown.
        m_requestedModemPath.clear();
        m_handledModems.clear();
        setSimPinCompleted(true);
        return false;
    }
    // The query is asked for only on a change: a code newly required, another modem, or a newly
    // enabled modem. Re-evaluating the same modem's pending code asks nothing, and true means
    // showIfNeeded emitted the signal.
    if (!previousSimPinRequired || m_modemPath != previousModemPath || m_newModem)
        return showIfNeeded();
    return false;
}

bool PinQueryAgent::evaluateSims()
{
    m_simPinRequired = false;

    const QStringList enabledModems = m_modemManager->enabledModems();
    const QStringList availableModems = m_modemManager->availableModems();
    bool relevantSimValid = false;
    for (auto it = m_simManagers.cbegin(); it != m_simManagers.cend(); ++it) {
        const QOfonoSimManager *sim = it.value();
        // One SIM manager that is not yet valid defers the whole evaluation.
        if (!sim->isValid())
            return false;
        // The modem manager has seen the SIM arrive and this SIM manager has not yet.
        if (enabledModems.contains(it.key()) && m_modemManager->simPresentAt(availableModems.indexOf(it.key()))
            && !sim->present())
            return false;
        if (isRelevant(it.key()))
            relevantSimValid = true;
    }

    // With no present SIM anywhere the status is NoSim, whatever the SIM managers report.
    if (m_modemManager->presentSimCount() == 0) {
        m_simStatus = NoSim;
    } else if (relevantSimValid) {
        m_simStatus = SimReady;
        for (auto it = m_simManagers.cbegin(); it != m_simManagers.cend(); ++it) {
            if (!isRelevant(it.key()) || m_handledModems.contains(it.key()))
                continue;
            // The first relevant, unhandled modem whose present SIM wants a PIN or PUK is chosen;
            // its path, provider name and code type become the published state.
            if (it.value()->present() && needsPinOrPuk(it.value())) {
                m_modemPath = it.key();
                m_simName = m_simInfos.value(it.key())->serviceProviderName();
                m_simPinType = it.value()->pinRequired() == QOfonoSimManager::SimPuk ? QStringLiteral("puk")
                                                                                     : QStringLiteral("pin");
                m_simPinRequired = true;
                return true;
            }
        }
    } else {
        // When no tracked modem is relevant, as with a requested path that oFono does not list,
        // the status is SimUndefined.
        m_simStatus = SimUndefined;
    }

    if (m_modemStatus != ModemReady)
        setSimPinCompleted(true);
    return true;
}

bool PinQueryAgent::isRelevant(const QString &modemPath) const
{
    // An empty requested path makes every modem relevant; otherwise only that one modem is.
    return m_requestedModemPath.isEmpty() || m_requestedModemPath == modemPath;
}

bool PinQueryAgent::showIfNeeded()
{
    if (!m_enabled || m_simStatus != SimReady || !m_simPinRequired || isWindowVisible())
        return false;
    m_newModem = false;
    // Opening a cycle: with simPinCompleted false, requestSimPin and the warning dialog are
    // refused until QML sets it true again.
    setSimPinCompleted(false);
    emit showSimPinInput();
    return true;
}

void PinQueryAgent::setModemStatus(ModemStatus status)
{
    if (m_modemStatus == status)
        return;
    m_modemStatus = status;
    emit modemStatusChanged();
}

void PinQueryAgent::setSimStatus(SimStatus status)
{
    if (m_simStatus == status)
        return;
    m_simStatus = status;
    emit simStatusChanged();
}

void PinQueryAgent::subscriberIdentityChanged(const QString &imsi)
{
    auto *sim = qobject_cast<QOfonoSimManager *>(sender());
    if (imsi.isEmpty() || !sim)
        return;
    // The identity is stored for the settings, and never logged.
    MGConfItem(LastSubscriberIdentitiesKey + sim->modemPath()).set(imsi);
}

void PinQueryAgent::handlePresentSimChanged(int, bool present)
{
    // The SIM slot index is not used, and nothing happens before the modem manager is valid.
    if (!m_modemManager->valid())
        return;
    if (present && m_rebootOnSimInsert)
        showWarningWindow(QStringLiteral("SimReboot"), InsertionWarning);
    else if (!present && m_rebootWarningOnSimRemove)
        showWarningWindow(QStringLiteral("SimRemoved"), RemovalWarning);
}

void PinQueryAgent::showWarningWindow(const QString &title, WarningType type)
{
    if (!m_enabled || !m_simPinCompleted)
        return;

    // The window is created once and reused; its title and document are set again for each
    // warning, and UniqueConnection keeps the same root from being connected to closeWindow twice.
    if (!m_window)
        m_window = ShellWindow::create(title, QStringLiteral("dialog"));
    m_window->setWindowTitle(title);
    m_window->setSource(QmlPath::to(WarningDocument));
    if (m_window->hasErrors()) {
        qmlWarning(this) << "Errors while loading SimReboot.qml:" << m_window->errors();
        return;
    }

    QObject *root = m_window->rootObject();
    m_window->setContextProperty(QStringLiteral("__system"), this);
    root->setProperty("warningType", int(type));
    // The document's own signal, known only by name.
    connect(root, SIGNAL(done()), this, SLOT(closeWindow()), Qt::UniqueConnection);
    m_window->showFullScreen();
    root->setProperty("shouldBeVisible", true);
}

void PinQueryAgent::closeWindow()
{
    if (!m_window)
        return;
    QObject *root = m_window->rootObject();
    if (root)
        disconnect(root, SIGNAL(done()), this, SLOT(closeWindow()));
    m_window->hide();
    if (root && root->property("restarting").toBool())
        return; // the device is restarting
    // A PIN query held back while this window was visible, because isWindowVisible blocked it, is
    // shown now.
    showIfNeeded();
}
