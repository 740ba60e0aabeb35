/*
 * Bridges BlueZ pairing-agent calls to a QML Bluetooth UI reached over the session bus. The shared
 * manager's usable-adapter signal drives registration with BlueZ, at most once per adapter,
 * followed by a request to become the default agent; losing the org.bluez name clears that record
 * so a returning daemon gets a fresh registration. Each agent callback first checks that BlueZ
 * made the call, then wraps any reply object in a BluetoothRequest, stores it under a fresh id
 * after rejecting older ones, and calls the UI with the device's address and name. The UI answers
 * through replyToAgentRequest, and pairings it starts with pairWithDevice report back through
 * finishAction.
 */
#include "bluetoothsystemagent.h"
#include "bluetoothnameinitializer.h"
#include "bluetoothpairingconfirmationwatcher.h"
#include "bluetoothrequest.h"
#include "bluetoothrequestproxyimpl.h"
#include "bluetoothstatus.h"
#include "daemoncallercheck.h"

#include <BluezQt/Adapter>
#include <BluezQt/Device>
#include <BluezQt/Manager>
#include <BluezQt/PendingCall>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDebug>

#include <limits>

namespace {

// Well-known bus name of the Bluetooth daemon, used both for the unregistration watcher in the
// constructor and for the caller check in calledByBluez.
const QString Bluez = QStringLiteral("org.bluez");
// Object path and interface of the UI's methods; the service name comes from m_uiService instead,
// so tests can redirect calls without touching these.
const QString UiPath = QStringLiteral("/agent_ui");
const QString UiInterface = QStringLiteral("com.korvo.Bluetooth");

// Log text only: address then name, or a placeholder when BlueZ passed a null device.
QString describe(const BluezQt::DevicePtr &device)
{
    return device ? device->address() + QLatin1Char(' ') + device->name() : QStringLiteral("(unknown device)");
}

} // namespace

BluetoothSystemAgent::BluetoothSystemAgent(QObject *parent)
    : BluezQt::Agent(parent)
    , m_manager(BluetoothStatus::defaultManager())
    , m_bluezWatcher(new QDBusServiceWatcher(Bluez, QDBusConnection::systemBus(),
                                             QDBusServiceWatcher::WatchForUnregistration, this))
    , m_nameInitializer(new BluetoothNameInitializer(m_manager, this))
{
    // Adapters can appear or change at any later time, so registration follows this signal rather
    // than being done once here.
    connect(m_manager.data(), &BluezQt::Manager::usableAdapterChanged, this,
            &BluetoothSystemAgent::handleUsableAdapterChanged);
    connect(m_bluezWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &BluetoothSystemAgent::handleBluezUnregistered);
    // The shared manager may have found its adapter before this agent existed.
    if (BluezQt::AdapterPtr adapter = m_manager->usableAdapter())
        handleUsableAdapterChanged(adapter);
}

BluetoothSystemAgent::~BluetoothSystemAgent()
{
    qDebug() << "Destroyed Bluetooth system agent";
}

// Read only when replyToAgentRequest starts a confirmation watcher, so new values affect only
// pairings accepted afterwards.
void BluetoothSystemAgent::setPairingConfirmationTimeouts(int pairedMs, int unpairedMs)
{
    m_pairedTimeoutMs = pairedMs;
    m_unpairedTimeoutMs = unpairedMs;
}

// Only later callUi messages go to the new service; nothing already sent is affected.
void BluetoothSystemAgent::setUiService(const QString &service)
{
    m_uiService = service;
}

// Counts stored requests only; display-only actions never enter m_requests and so never count.
int BluetoothSystemAgent::openRequestCount() const
{
    return m_requests.size();
}

// Fixed path of the agent object; handleRegistered logs it after each successful registration.
QDBusObjectPath BluetoothSystemAgent::objectPath() const
{
    return QDBusObjectPath(QStringLiteral("/com/korvo/bluetooth_system_agent"));
}

// The agent can show a value and take a yes/no answer; BlueZ uses this to choose which of the
// request callbacks below it sends.
BluezQt::Agent::Capability BluetoothSystemAgent::capability() const
{
    return DisplayYesNo;
}

void BluetoothSystemAgent::handleUsableAdapterChanged(const BluezQt::AdapterPtr &adapter)
{
    // m_registering stops a second registerAgent while one is pending, and the ubi list stops a
    // repeat for an adapter already done; a null adapter needs nothing.
    if (!adapter || m_registering || m_registeredAdapters.contains(adapter->ubi()))
        return;
    registerAgent();
}

void BluetoothSystemAgent::registerAgent()
{
    // Cleared in handleRegistered whether the call succeeded or failed, so after a failure the
    // next adapter change can try again.
    m_registering = true;
    BluezQt::PendingCall *call = m_manager->registerAgent(this);
    connect(call, &BluezQt::PendingCall::finished, this, &BluetoothSystemAgent::handleRegistered);
}

void BluetoothSystemAgent::handleRegistered(BluezQt::PendingCall *call)
{
    m_registering = false;
    if (call->error()) {
        qWarning() << "registerAgent() call failed:" << call->errorText();
        return;
    }
    qDebug() << "Registered Bluetooth agent:" << objectPath().path();
    // The adapter is read at reply time, so the ubi recorded is that of whichever adapter is
    // usable then; with none usable nothing is recorded.
    BluezQt::AdapterPtr adapter = m_manager->usableAdapter();
    if (!adapter)
        return;
    m_registeredAdapters.append(adapter->ubi());
    // A failure of this call is only logged; the adapter stays recorded as registered.
    BluezQt::PendingCall *defaultCall = m_manager->requestDefaultAgent(this);
    connect(defaultCall, &BluezQt::PendingCall::finished, this, [this](BluezQt::PendingCall *call) {
        if (call->error())
            qWarning() << "requestDefaultAgent() call failed:" << call->errorText();
        else
            qDebug() << "Bluetooth agent now set as default:" << objectPath().path();
    });
}

void BluetoothSystemAgent::handleBluezUnregistered()
{
    qDebug() << "BlueZ service was unregistered";
    // With the daemon gone every registration is void; clearing the list lets
    // handleUsableAdapterChanged register anew when BlueZ and an adapter come back.
    m_registeredAdapters.clear();
}

bool BluetoothSystemAgent::calledByBluez(const char *method) const
{
    if (DaemonCallerCheck::fromDaemon(*this, Bluez))
        return true;
    // message() comes from QDBusContext and is the D-Bus call being served, so its service is the
    // sender's bus name, logged for the refused call.
    qWarning() << "Refused Bluetooth agent call" << method << "from" << message().service();
    return false;
}

void BluetoothSystemAgent::requestPinCode(BluezQt::DevicePtr device, const BluezQt::Request<QString> &request)
{
    if (!calledByBluez("RequestPinCode"))
        return;
    qDebug() << "BlueZ agent: RequestPinCode()" << describe(device);
    // The UI's answer is the PIN text, returned through replyToAgentRequest under the id this
    // request gets.
    sendPairingAction(device, EnterPin, QString(),
                      std::make_unique<BluetoothRequestProxyImpl<QString>>(request));
}

void BluetoothSystemAgent::displayPinCode(BluezQt::DevicePtr device, const QString &pinCode)
{
    if (!calledByBluez("DisplayPinCode"))
        return;
    qDebug() << "BlueZ agent: DisplayPinCode()" << describe(device);
    // Display-only: no proxy, so the UI gets id -1 and nothing waits for a reply.
    sendPairingAction(device, DisplayPin, pinCode, nullptr);
}

void BluetoothSystemAgent::requestPasskey(BluezQt::DevicePtr device, const BluezQt::Request<quint32> &request)
{
    if (!calledByBluez("RequestPasskey"))
        return;
    qDebug() << "BlueZ agent: RequestPasskey()" << describe(device);
    // The UI answers with text, which replyToAgentRequest passes through isValidAnswer before
    // accepting it for this numeric request.
    sendPairingAction(device, EnterPasskey, QString(),
                      std::make_unique<BluetoothRequestProxyImpl<quint32>>(request));
}

void BluetoothSystemAgent::displayPasskey(BluezQt::DevicePtr device, const QString &passkey, const QString &)
{
    if (!calledByBluez("DisplayPasskey"))
        return;
    qDebug() << "BlueZ agent: DisplayPasskey()" << describe(device);
    sendPairingAction(device, DisplayPasskey, passkey, nullptr);
}

void BluetoothSystemAgent::requestConfirmation(BluezQt::DevicePtr device, const QString &passkey,
                                               const BluezQt::Request<> &request)
{
    if (!calledByBluez("RequestConfirmation"))
        return;
    qDebug() << "BlueZ agent: RequestConfirmation()" << describe(device);
    // The passkey goes to the UI as text for the user to compare; the reply carries no value, only
    // accept, reject or cancel.
    sendPairingAction(device, Compare, passkey, std::make_unique<BluetoothRequestProxyImpl<void>>(request));
}

void BluetoothSystemAgent::requestAuthorization(BluezQt::DevicePtr device, const BluezQt::Request<> &request)
{
    if (!calledByBluez("RequestAuthorization"))
        return;
    qDebug() << "BlueZ agent: RequestAuthorization()" << describe(device);
    sendPairingAction(device, Authorize, QString(), std::make_unique<BluetoothRequestProxyImpl<void>>(request));
}

void BluetoothSystemAgent::authorizeService(BluezQt::DevicePtr device, const QString &uuid,
                                            const BluezQt::Request<> &request)
{
    if (!calledByBluez("AuthorizeService"))
        return;
    qDebug() << "BlueZ agent: AuthorizeService()" << describe(device);
    // A null device yields an empty address; unlike sendPairingAction this path carries on, and
    // the UI then gets an empty name.
    const QString address = device ? device->address() : QString();
    auto *pending = new BluetoothRequest(std::make_unique<BluetoothRequestProxyImpl<void>>(request), address,
                                         BluetoothRequest::ServiceAuthorization, this);
    // Looked up only for its name; an unknown address still reaches the UI.
    const BluezQt::DevicePtr known = m_manager->deviceForAddress(address);
    // Older requests are rejected before this one is stored, so the new request is not among them.
    rejectOpenRequests();
    const int id = storeRequest(pending);
    // Argument order must match the UI method: address, name, service UUID, request id.
    callUi(QStringLiteral("agentServiceAuthorizationAction"),
           { address, known ? known->name() : QString(), uuid, id });
}

void BluetoothSystemAgent::sendPairingAction(const BluezQt::DevicePtr &device, Action action, const QString &text,
                                             std::unique_ptr<BluetoothRequestProxy> proxy)
{
    const QString address = device ? device->address() : QString();
    // Only actions that need an answer build a request, parented to this agent.
    BluetoothRequest *request = proxy
        ? new BluetoothRequest(std::move(proxy), address, BluetoothRequest::Pairing, this)
        : nullptr;

    const BluezQt::DevicePtr known = m_manager->deviceForAddress(address);
    // Without a known device the UI is never called; a waiting request is rejected at once so
    // BlueZ gets an answer, then freed later.
    if (!known) {
        qWarning() << "Cannot find device for address" << address;
        if (request) {
            request->reject();
            request->deleteLater();
        }
        return;
    }
    // Runs for display-only actions too, so a new PIN or passkey display also rejects an answer
    // the UI still owed.
    rejectOpenRequests();
    // -1 marks an action with nothing to reply to; storeRequest never hands out -1.
    const int id = request ? storeRequest(request) : -1;
    // The Action travels as its int value, so the UI side must keep the same numbering.
    callUi(QStringLiteral("agentPairingAction"), { address, known->name(), int(action), text, id });
}

int BluetoothSystemAgent::storeRequest(BluetoothRequest *request)
{
    // Ids count up and skip any still waiting for an answer, so two requests never share one.
    do {
        // Example: last id 4 with id 5 still open gives 6; at INT_MAX the counter wraps to 1, so
        // ids stay positive.
        m_lastRequestId = m_lastRequestId == std::numeric_limits<int>::max() ? 1 : m_lastRequestId + 1;
    } while (m_requests.contains(m_lastRequestId));
    // The request stays parented to the agent; it is freed by deleteLater when taken out of the
    // hash.
    m_requests.insert(m_lastRequestId, request);
    return m_lastRequestId;
}

void BluetoothSystemAgent::rejectOpenRequests()
{
    // Each stored request is rejected so BlueZ is answered, then freed after the current event;
    // the hash is cleared only after the loop so it is not changed while iterated.
    for (BluetoothRequest *request : qAsConst(m_requests)) {
        request->reject();
        request->deleteLater();
    }
    m_requests.clear();
}

void BluetoothSystemAgent::replyToAgentRequest(int requestId, int error, const QString &passkey)
{
    // take() removes the entry first, so a second reply with the same id finds nothing and only
    // logs, as does an unknown id.
    BluetoothRequest *request = m_requests.take(requestId);
    if (!request) {
        qWarning() << "Unable to find Bluetooth request" << requestId;
        return;
    }
    // Deferred deletion keeps the request usable for the rest of this method.
    request->deleteLater();

    // Either cancel code from the UI cancels the request in BlueZ rather than rejecting it.
    if (error == BluezQt::PendingCall::Canceled || error == BluezQt::PendingCall::AuthenticationCanceled) {
        request->cancel();
        return;
    }
    // Any other error, or an answer the request refuses, is a rejection.
    if (error != BluezQt::PendingCall::NoError || !request->isValidAnswer(passkey)) {
        request->reject();
        return;
    }
    request->accept(passkey);
    // Service authorisations end here; only pairings get a confirmation watcher.
    if (request->type() != BluetoothRequest::Pairing)
        return;

    const BluezQt::DevicePtr device = m_manager->deviceForAddress(request->deviceAddress());
    if (!device) {
        qWarning() << "Unable to find device for" << request->deviceAddress();
        return;
    }
    // The timeout is picked from the paired state at accept time: by default 10000 ms when already
    // paired, else 60000 ms.
    auto *watcher = new BluetoothPairingConfirmationWatcher(
        device, device->isPaired() ? m_pairedTimeoutMs : m_unpairedTimeoutMs, this);
    // The watcher reports the outcome by address, which handlePairingResult turns into
    // finishAction.
    connect(watcher, &BluetoothPairingConfirmationWatcher::pairingResultConfirmed, this,
            &BluetoothSystemAgent::handlePairingResult);
}

void BluetoothSystemAgent::handlePairingResult(const QString &address, bool success)
{
    // Dropping the address means a later finish of a pair() call for it sends no second
    // finishAction.
    m_initiatedPairings.removeAll(address);
    // Only success or failure is known here, sent as NoError or UnknownError.
    notifyActionError(success ? BluezQt::PendingCall::NoError : BluezQt::PendingCall::UnknownError);
}

void BluetoothSystemAgent::pairWithDevice(const QString &deviceAddress)
{
    // A device the manager does not list cannot be paired with: the daemon pairs only devices
    // it has found.
    const BluezQt::DevicePtr device = m_manager->deviceForAddress(deviceAddress);
    // Recorded before the UI is told, so the UI always sees the pairing start, even for an unknown
    // device, which is then finished with DoesNotExist.
    m_initiatedPairings.append(deviceAddress);
    callUi(QStringLiteral("initiatedPairingRequest"), { deviceAddress, device ? device->name() : deviceAddress });
    if (!device) {
        qWarning() << "Cannot find device for address" << deviceAddress;
        m_initiatedPairings.removeOne(deviceAddress);
        notifyActionError(BluezQt::PendingCall::DoesNotExist);
        return;
    }
    BluezQt::PendingCall *call = device->pair();
    // The address rides on the call so the finish handler knows which pairing ended.
    call->setUserData(deviceAddress);
    connect(call, &BluezQt::PendingCall::finished, this, &BluetoothSystemAgent::handlePairingCallFinished);
}

void BluetoothSystemAgent::handlePairingCallFinished(BluezQt::PendingCall *call)
{
    const QString address = call->userData().toString();
    // Only a pairing still listed reports here; one already reported by handlePairingResult stays
    // silent.
    if (m_initiatedPairings.removeOne(address))
        notifyActionError(call->error());
    if (call->error())
        return;
    // On success the device is looked up again, since it may have left the manager meanwhile, and
    // then connected.
    if (const BluezQt::DevicePtr device = m_manager->deviceForAddress(address))
        device->connectToDevice();
}

void BluetoothSystemAgent::notifyActionError(int error)
{
    // The error is a BluezQt::PendingCall error code sent as an int, NoError for success.
    callUi(QStringLiteral("finishAction"), { error });
    qDebug() << "Pairing finished with error:" << error;
}

void BluetoothSystemAgent::cancel()
{
    if (!calledByBluez("Cancel"))
        return;
    qDebug() << "BlueZ agent: Cancel()";
    // BlueZ has given up the request it made: it takes no answer, and a late one from the UI
    // must find nothing to answer.
    for (BluetoothRequest *request : qAsConst(m_requests))
        request->deleteLater();
    m_requests.clear();
    // The UI is told the action ended as cancelled.
    notifyActionError(BluezQt::PendingCall::AuthenticationCanceled);
}

void BluetoothSystemAgent::release()
{
    if (!calledByBluez("Release"))
        return;
    qDebug() << "BlueZ agent: Release()";
    // Only the currently usable adapter is forgotten, so the next usable-adapter change for it
    // registers again.
    if (BluezQt::AdapterPtr adapter = m_manager->usableAdapter())
        m_registeredAdapters.removeAll(adapter->ubi());
}

void BluetoothSystemAgent::callUi(const QString &method, const QVariantList &arguments)
{
    // The UI is called on the session bus, while BlueZ talks to the agent on the system bus.
    QDBusMessage message = QDBusMessage::createMethodCall(m_uiService, UiPath, UiInterface, method);
    message.setArguments(arguments);
    // NoBlock sends without waiting, so a missing UI service or a failing call goes unnoticed
    // here.
    QDBusConnection::sessionBus().call(message, QDBus::NoBlock);
}
