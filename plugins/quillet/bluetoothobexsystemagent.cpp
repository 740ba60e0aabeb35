/*
 * Answers the OBEX daemon's requests to receive pushed files. It starts the daemon, registers
 * itself whenever the manager turns operational, and puts a gate in front of BluezQt's adaptor.
 * authorizePush takes only transfers the gate approved, picks a free stored name, records a
 * TransferInfo, fetches the full size and reports the request to the UI service. Trusted devices
 * and senders of a recently accepted file are accepted at once, while others wait for
 * replyToObexAgentRequest. Status and progress go to the UI over D-Bus, the record of a finished
 * or failed transfer is dropped, and a completed accepted transfer marks its sender recent.
 */
#include "bluetoothobexsystemagent.h"
#include "bluetoothobexagentgate.h"
#include "bluetoothstatus.h"

#include <BluezQt/Device>
#include <BluezQt/InitObexManagerJob>
#include <BluezQt/Manager>
#include <BluezQt/ObexManager>
#include <BluezQt/ObexSession>
#include <BluezQt/ObexTransfer>
#include <BluezQt/PendingCall>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace {

const QString UiPath = QStringLiteral("/agent_ui");
const QString UiInterface = QStringLiteral("com.korvo.obex");
// 9999 seconds, that is 9,999,000 ms, counted from a completed accepted transfer.
constexpr qint64 RecentSenderMs = 9999 * 1000LL;
// Measured in UTF-8 bytes, not characters.
constexpr int MaximumNameBytes = 200;
// An extension longer than this is taken as part of the name.
constexpr int MaximumExtensionCharacters = 16;
// Name variants run from " (2)" to " (9999)".
constexpr int MaximumVariants = 9999;

bool isKept(uint character)
{
    // U+2028 and U+2029, the line and paragraph separators, are dropped although they count as
    // printable.
    if (character == 0x2028 || character == 0x2029)
        return false;
    // Invalid UTF-16 reads as the replacement character: it names nothing the sender meant.
    return QChar::isPrint(character) && QChar::category(character) != QChar::Other_Surrogate
        && character != QChar::ReplacementCharacter;
}

// `base` cut by whole characters so that it and `suffix` fit in `maximumBytes` of UTF-8.
QString fitted(const QString &base, const QString &suffix, int maximumBytes)
{
    QVector<uint> characters = base.toUcs4();
    const int suffixBytes = suffix.toUtf8().size();
    int bytes = base.toUtf8().size();
    // Example with a limit of 15: base "Holiday photo" (13 bytes) and suffix " (2).jpg" (8 bytes)
    // lose characters from the end until "Holiday" (7 bytes) fits, giving "Holiday (2).jpg". If
    // the base empties first, only the suffix is left.
    while (!characters.isEmpty() && bytes + suffixBytes > maximumBytes) {
        bytes -= QString::fromUcs4(&characters.last(), 1).toUtf8().size();
        characters.removeLast();
    }
    // Trimmed after cutting, so a cut that ends on a space leaves no space before the suffix.
    return QString::fromUcs4(characters.constData(), characters.size()).trimmed() + suffix;
}

// The extension of `name` with its dot, when it has a short one after some name.
QString extensionOf(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at the start means no extension, and so does a dot followed by more than 16
    // characters. Examples: "photo.jpeg" gives ".jpeg", while ".profile" and "archive" give none.
    if (dot <= 0 || name.size() - dot > MaximumExtensionCharacters + 1)
        return QString();
    return name.mid(dot);
}

} // namespace

BluetoothObexSystemAgent::BluetoothObexSystemAgent(QObject *parent)
    : BluezQt::ObexAgent(parent)
    , m_manager(BluetoothStatus::defaultManager())
    , m_obexManager(new BluezQt::ObexManager(this))
{
    // Monotonic milliseconds by default; setClock replaces it.
    m_clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer.msecsSinceReference();
    };
    // Connected before the service is started, so the first operational change is not missed.
    connect(m_obexManager, &BluezQt::ObexManager::operationalChanged, this,
            &BluetoothObexSystemAgent::handleOperationalChanged);
    startObexService();
    // Device changes cover devices known before this agent as well as later ones.
    connect(m_manager.data(), &BluezQt::Manager::deviceChanged, this, &BluetoothObexSystemAgent::handleDeviceChanged);
    connect(m_manager.data(), &BluezQt::Manager::deviceRemoved, this,
            [this](const BluezQt::DevicePtr &device) { m_recentSenders.remove(device->address()); });
}

BluetoothObexSystemAgent::~BluetoothObexSystemAgent() = default;

void BluetoothObexSystemAgent::setClock(const std::function<qint64()> &clock)
{
    m_clock = clock;
}

void BluetoothObexSystemAgent::setUiService(const QString &service)
{
    m_uiService = service;
}

void BluetoothObexSystemAgent::setDownloadDirectory(const QString &directory)
{
    m_downloadDirectory = directory;
}

bool BluetoothObexSystemAgent::isTaken(const QString &name, const QString &forPath) const
{
    // A name already held by another recorded transfer counts as taken even before any file
    // exists.
    for (const TransferInfo &info : m_transfers) {
        if (info.storedName == name && info.transfer->objectPath().path() != forPath)
            return true;
    }
    // Unless a directory was set, the "obexd" folder under the cache location is checked.
    const QString directory = m_downloadDirectory.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/obexd")
        : m_downloadDirectory;
    // A link counts as taken whether or not it leads anywhere: the daemon would follow it.
    struct stat status;
    // Any lstat failure other than ENOENT, such as a permission error, also counts as taken.
    return ::lstat(QFile::encodeName(directory + QLatin1Char('/') + name).constData(), &status) == 0 || errno != ENOENT;
}

QString BluetoothObexSystemAgent::freeFileName(const QString &remoteName, const QString &forPath) const
{
    const QString name = safeFileName(remoteName);
    if (!isTaken(name, forPath))
        return name;
    const QString extension = extensionOf(name);
    const QString base = name.left(name.size() - extension.size());
    // Example: with "photo.jpg" taken, "photo (2).jpg" is tried, then "photo (3).jpg" and so on,
    // each candidate cut to fit 200 bytes.
    for (int variant = 2; variant <= MaximumVariants; ++variant) {
        const QString candidate
            = fitted(base, QStringLiteral(" (%1)").arg(variant) + extension, MaximumNameBytes);
        if (!isTaken(candidate, forPath))
            return candidate;
    }
    // An empty result means every variant was taken, and callers then reject the push.
    return QString();
}

QDBusObjectPath BluetoothObexSystemAgent::objectPath() const
{
    return QDBusObjectPath(QStringLiteral("/com/korvo/obexservice/agent"));
}

void BluetoothObexSystemAgent::startObexService()
{
    BluezQt::PendingCall *call = BluezQt::ObexManager::startService();
    connect(call, &BluezQt::PendingCall::finished, this, [this](BluezQt::PendingCall *call) {
        if (call->error())
            qWarning() << "BluezQt::ObexManager::startService() failed:" << call->errorText();
        // The manager follows the daemon's name, so it registers the agent whenever the daemon
        // appears, also when starting it here failed.
        BluezQt::InitObexManagerJob *job = m_obexManager->init();
        connect(job, &BluezQt::InitObexManagerJob::result, this, [](BluezQt::InitObexManagerJob *job) {
            if (job->error())
                qWarning() << "Error initializing OBEX Manager:" << job->errorText();
        });
        job->start();
    });
}

void BluetoothObexSystemAgent::handleOperationalChanged(bool operational)
{
    if (!operational)
        return;
    BluezQt::PendingCall *call = m_obexManager->registerAgent(this);
    // BluezQt's adaptor exists once the agent is registered; the gate goes in front of it.
    BluetoothObexAgentGate::install(this, *this, [this](const QString &path) { m_approvedPushes.insert(path); });
    connect(call, &BluezQt::PendingCall::finished, this, [this](BluezQt::PendingCall *call) {
        if (call->error())
            qWarning() << "BluezQt::ObexManager::registerAgent() failed:" << call->errorText();
        else
            qDebug() << "Registered Bluetooth OBEX agent:" << objectPath().path();
    });
}

void BluetoothObexSystemAgent::release()
{
    // Only logged; no state changes.
    qDebug() << "BluetoothObexSystemAgent: agent released";
}

void BluetoothObexSystemAgent::handleDeviceChanged(const BluezQt::DevicePtr &device)
{
    // Disconnecting ends a sender's recent status, so pre-approval lasts only while the device
    // stays connected.
    if (!device->isConnected())
        m_recentSenders.remove(device->address());
}

bool BluetoothObexSystemAgent::isRecentSender(const QString &address) const
{
    const auto found = m_recentSenders.constFind(address);
    if (found == m_recentSenders.constEnd())
        return false;
    const qint64 age = m_clock() - found.value();
    // A negative age, from a clock that went back, counts as not recent. Example: a sender
    // recorded at 1,000 ms is recent through 10,000,000 ms and not at 10,000,001.
    return age >= 0 && age <= RecentSenderMs;
}

QString BluetoothObexSystemAgent::safeFileName(const QString &remoteName)
{
    // Keeps what follows the last slash or backslash. With neither, lastIndexOf gives -1 and the
    // whole name is kept, while "dir\\sub/a.txt" gives "a.txt".
    const QString name = remoteName.mid(remoteName.lastIndexOf(QRegularExpression(QStringLiteral("[/\\\\]"))) + 1);
    // Whole characters: a character outside the basic plane is a pair of UTF-16 units.
    QVector<uint> kept;
    for (const uint character : name.toUcs4()) {
        if (isKept(character))
            kept.append(character);
    }
    QString cleaned = QString::fromUcs4(kept.constData(), kept.size()).trimmed();
    // Leading dots are stripped, so "..hidden" becomes "hidden" and ".." becomes empty.
    while (cleaned.startsWith(QLatin1Char('.')))
        cleaned.remove(0, 1);
    // A name with nothing left falls back to "file".
    if (cleaned.isEmpty())
        return QStringLiteral("file");
    if (cleaned.toUtf8().size() <= MaximumNameBytes)
        return cleaned;
    const QString extension = extensionOf(cleaned);
    const QString shortened = fitted(cleaned.left(cleaned.size() - extension.size()), extension, MaximumNameBytes);
    // The extension is kept and the rest is cut. If nothing of the rest fits beside it, the whole
    // name is cut instead and the extension is lost.
    return shortened == extension ? fitted(cleaned, QString(), MaximumNameBytes) : shortened;
}

void BluetoothObexSystemAgent::authorizePush(BluezQt::ObexTransferPtr transfer, BluezQt::ObexSessionPtr session,
                                             const BluezQt::Request<QString> &request)
{
    // Removed as it is checked, so each approval serves one request, and a path the gate never saw
    // is refused.
    if (!m_approvedPushes.remove(transfer->objectPath().path())) {
        qWarning() << "Refused OBEX push request the daemon did not make:" << transfer->objectPath().path();
        request.reject();
        return;
    }
    const QString address = session->destination();
    qDebug() << "BluetoothObexSystemAgent: received OBEX push request to receive" << transfer->name() << "from"
             << address;
    if (!m_manager) {
        qWarning() << "No Bluetooth manager set, rejecting request!";
        request.reject();
        return;
    }
    const BluezQt::DevicePtr device = m_manager->deviceForAddress(address);
    if (!device) {
        qWarning() << "Cannot find device for address:" << address;
        request.reject();
        return;
    }
    // Decided once, at request time; a later change of trust does not alter it.
    const bool preApproved = device->isTrusted() || isRecentSender(address);

    TransferInfo info;
    info.transfer = transfer;
    info.size = transfer->size();
    info.sessionPath = session->objectPath().path();
    info.deviceAddress = address;
    info.request = request;
    const QString path = transfer->objectPath().path();
    // Chosen before the record is added, and the record then keeps later pushes off this name.
    info.storedName = freeFileName(transfer->name(), path);
    if (info.storedName.isEmpty()) {
        qWarning() << "No free name to store an OBEX push under, rejecting it:" << path;
        request.reject();
        return;
    }
    m_transfers.append(info);

    connect(transfer.data(), &BluezQt::ObexTransfer::statusChanged, this,
            [this, path](BluezQt::ObexTransfer::Status status) { handleStatusChanged(path, status); });
    // Progress is read from the daemon's PropertiesChanged signal on this transfer.
    followTransferProperties(path, true);

    // BluezQt keeps only 32 bits of sizes, so the daemon is asked for the full value, and
    // progress is read from the daemon's own signal.
    QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.bluez.obex"), path,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.bluez.obex.Transfer1") << QStringLiteral("Size");
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, path, preApproved](QDBusPendingCallWatcher *watcher) {
                watcher->deleteLater();
                const QDBusPendingReply<QDBusVariant> reply = *watcher;
                // The transfer may have ended or been cancelled while the size was fetched, and
                // then the UI hears nothing.
                const int index = indexOf(path);
                if (index < 0)
                    return;
                TransferInfo &info = m_transfers[index];
                const QVariant size = reply.isError() ? QVariant() : reply.value().variant();
                // Only a 64-bit unsigned answer replaces the size BluezQt gave; an error or any
                // other type keeps it.
                if (size.userType() == QMetaType::ULongLong)
                    info.size = size.toULongLong();
                // The arguments are the transfer path, session path, stored name, transfer type,
                // size and whether the push is already accepted.
                callUi(QStringLiteral("authorizePush"), { path, info.sessionPath, info.storedName,
                                                          info.transfer->type(), info.size, preApproved });
                // Decided here, never by what comes back over the bus.
                if (preApproved)
                    replyToObexAgentRequest(path, true);
            });
}

void BluetoothObexSystemAgent::replyToObexAgentRequest(const QString &transferPath, bool acceptFile)
{
    const int index = indexOf(transferPath);
    if (index < 0) {
        qWarning() << "Cannot reply to OBEX request, no matching transfer found for:" << transferPath;
        return;
    }
    TransferInfo &info = m_transfers[index];
    // The daemon's request takes one answer; a second one would reach nobody.
    if (info.answered) {
        qWarning() << "OBEX request already answered:" << transferPath;
        return;
    }
    info.answered = true;
    if (!acceptFile) {
        qDebug() << "Rejecting OBEX incoming file request for" << transferPath;
        info.request.reject();
        return;
    }
    // The name shown may have been taken since; the file never replaces another.
    if (isTaken(info.storedName, transferPath))
        info.storedName = freeFileName(info.transfer->name(), transferPath);
    if (info.storedName.isEmpty()) {
        qWarning() << "No free name to store an OBEX push under, rejecting it:" << transferPath;
        info.request.reject();
        return;
    }
    qDebug() << "Accepting OBEX incoming file request for" << transferPath;
    // Marks the record so that a completed transfer makes its sender recent.
    info.accepted = true;
    info.request.accept(info.storedName);
}

void BluetoothObexSystemAgent::followTransferProperties(const QString &path, bool follow)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.bluez.obex");
    const QString interface = QStringLiteral("org.freedesktop.DBus.Properties");
    const QString name = QStringLiteral("PropertiesChanged");
    // QDBusConnection::connect matches the signal against this signature, so it must stay in step
    // with handleTransferProperties. The QDBusMessage argument carries the transfer's path.
    const char *slot = SLOT(handleTransferProperties(QString, QVariantMap, QStringList, QDBusMessage));
    if (follow)
        bus.connect(service, path, interface, name, this, slot);
    else
        bus.disconnect(service, path, interface, name, this, slot);
}

void BluetoothObexSystemAgent::handleTransferProperties(const QString &interface, const QVariantMap &changed,
                                                        const QStringList &, const QDBusMessage &message)
{
    const QVariant transferred = changed.value(QStringLiteral("Transferred"));
    // Only a 64-bit Transferred value on the Transfer1 interface is reported.
    if (interface != QLatin1String("org.bluez.obex.Transfer1") || transferred.userType() != QMetaType::ULongLong)
        return;
    const int index = indexOf(message.path());
    // A transfer recorded with size 0 gets no progress reports.
    if (index < 0 || m_transfers.at(index).size == 0)
        return;
    callUi(QStringLiteral("transferProgressChanged"), { message.path(), transferred });
}

void BluetoothObexSystemAgent::handleStatusChanged(const QString &path, int status)
{
    // Every status is reported, also for paths that have no record.
    callUi(QStringLiteral("transferStatusChanged"), { path, status });
    if (status != BluezQt::ObexTransfer::Complete && status != BluezQt::ObexTransfer::Error)
        return;
    const int index = indexOf(path);
    if (index < 0) {
        qWarning() << "Cannot remove completed transfer, no matching transfer found for:" << path;
        return;
    }
    // Taken out of the list before its signals are disconnected, so a late signal finds no record.
    const TransferInfo info = m_transfers.takeAt(index);
    info.transfer->disconnect(this);
    followTransferProperties(path, false);
    // Only a file the user took in full makes its sender trusted for the next one.
    if (status == BluezQt::ObexTransfer::Complete && info.accepted)
        m_recentSenders.insert(info.deviceAddress, m_clock());
}

// Takes a daemon cancel to mean the newest record. That record is dropped only while its transfer
// is still queued; otherwise nothing happens.
void BluetoothObexSystemAgent::cancel()
{
    if (m_transfers.isEmpty())
        return;
    const TransferInfo &info = m_transfers.constLast();
    if (info.transfer->status() != BluezQt::ObexTransfer::Queued)
        return;
    const QString path = info.transfer->objectPath().path();
    info.transfer->disconnect(this);
    followTransferProperties(path, false);
    m_transfers.removeLast();
    qDebug() << "OBEX request canceled:" << path;
    callUi(QStringLiteral("pendingTransferCanceled"), { path });
}

void BluetoothObexSystemAgent::cancelTransfer(const QString &transferPath)
{
    const int index = indexOf(transferPath);
    if (index < 0) {
        qDebug() << "Cannot cancel OBEX transfer, no matching transfer found for" << transferPath;
        return;
    }
    // The record is not removed here.
    m_transfers.at(index).transfer->cancel();
}

int BluetoothObexSystemAgent::indexOf(const QString &path) const
{
    // Linear search by transfer object path, returning -1 when none matches.
    for (int i = 0; i < m_transfers.size(); ++i) {
        if (m_transfers.at(i).transfer->objectPath().path() == path)
            return i;
    }
    return -1;
}

void BluetoothObexSystemAgent::callUi(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(m_uiService, UiPath, UiInterface, method);
    message.setArguments(arguments);
    // NoBlock sends without waiting, and the UI's reply and any error are not looked at.
    QDBusConnection::sessionBus().call(message, QDBus::NoBlock);
}
