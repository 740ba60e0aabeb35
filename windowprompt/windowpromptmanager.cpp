/*
 * Receives prompt requests over D-Bus, checks the caller, bounds each prompt's content and the
 * number of prompts open, and emits a signal for QML to show each admitted prompt. Open counts go
 * up in admit() and down only when QML reports a prompt closed, so every shown prompt must be
 * closed again to free its place. Terms to be shown later are kept as a list of maps in a
 * configuration key. That list is read whole, changed and written back on each register or
 * unregister.
 */
#include "windowpromptmanager.h"

#include "busname.h"
#include "mgconfitem.h"
#include "windowpromptadaptor.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDebug>

namespace {

const QString ObjectPath = QStringLiteral("/com/korvo/windowprompt");
const QString ServiceName = QStringLiteral("com.korvo.windowprompt");
const QString PendingKey = QStringLiteral("/desktop/quillet-korvo-home/windowprompt/pending");
// Prompts hold plain values; lists and maps in them go no deeper than this.
const int MaximumDepth = 4;

// The characters of the texts in `value`, or -1 for a value QML could not take as plain data
// (one still in D-Bus form) or one nested too deep.
qint64 textSize(const QVariant &value, int depth)
{
    // Depth starts at 0 for the prompt map, so its values are at depth 1. Values nested more than
    // four levels below it give -1.
    if (depth > MaximumDepth)
        return -1;
    qint64 size = 0;
    // Folds a nested value's size into `size`, or marks the whole result -1 when the nested value
    // is rejected.
    const auto add = [&size, depth](const QVariant &inner) {
        const qint64 innerSize = textSize(inner, depth + 1);
        if (innerSize < 0 || size < 0)
            size = -1;
        else
            size += innerSize;
    };
    switch (value.userType()) {
    case QMetaType::QString:
        // String and byte-array sizes count characters or bytes; numbers, booleans and other plain
        // types count 0 in the default branch.
        return value.toString().size();
    case QMetaType::QByteArray:
        return value.toByteArray().size();
    case QMetaType::QStringList: {
        for (const QString &text : value.toStringList())
            size += text.size();
        return size;
    }
    // In a list, one rejected item makes the list's result -1, because later adds keep it
    // negative.
    case QMetaType::QVariantList: {
        for (const QVariant &inner : value.toList())
            add(inner);
        return size;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // Keys count as text. For example, {'name': 'fits'} sizes 4 + 4 = 8.
            size += it.key().size();
            add(it.value());
        }
        return size;
    }
    default:
        // A QDBusArgument is a value QtDBus could not turn into a plain Qt type, such as a map
        // nested in a variant.
        return value.userType() == qMetaTypeId<QDBusArgument>() ? -1 : 0;
    }
}

// The drive a storage device belongs to, null when the description does not say.
QString driveOf(const QVariantMap &device)
{
    const QString vendor = device.value(QStringLiteral("vendor")).toString();
    const QString model = device.value(QStringLiteral("model")).toString();
    const QString bus = device.value(QStringLiteral("connectionBus")).toString();
    // Returns a null string here, so admit() skips the per-drive count for devices that name no
    // drive at all.
    if (vendor.isEmpty() && model.isEmpty() && bus.isEmpty())
        return QString();
    // The newline separators keep different splits apart. For example, vendor "Acme", model "Card"
    // and bus "usb" give "Acme\nCard\nusb".
    return vendor + QLatin1Char('\n') + model + QLatin1Char('\n') + bus;
}

} // namespace

WindowPromptManager::WindowPromptManager(QObject *parent)
    : QObject(parent)
    , m_pending(new MGConfItem(PendingKey, this))
    , m_adaptor(new WindowPromptAdaptor(this))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // ExportAdaptors publishes the adaptor's slots, not the manager's own, on the object path.
    if (!bus.registerObject(ObjectPath, this, QDBusConnection::ExportAdaptors))
        qFatal("Can't register /com/korvo/windowprompt object for the D-Bus service.");
    Quillet::claimBusName(bus, ServiceName, "Can't register com.korvo.windowprompt service on the session bus");
}

WindowPromptManager::~WindowPromptManager() = default;

void WindowPromptManager::setPrivilegeCheck(const Quillet::PrivilegeCheck &check)
{
    m_privilegeCheck = check;
}

bool WindowPromptManager::callerIsPrivileged() const
{
    return m_privilegeCheck.allows(*this);
}

void WindowPromptManager::showTermsPrompt(const QVariantMap &promptConfig)
{
    if (!callerIsPrivileged()) {
        qWarning() << "Ignoring message from unprivileged source";
        return;
    }
    // Terms prompts pass a null drive, so they count only toward the global bound.
    if (admit(promptConfig, QString()))
        emit showTermsPromptUi(promptConfig);
}

void WindowPromptManager::showPendingPrompts()
{
    if (!callerIsPrivileged()) {
        qWarning() << "Ignoring message from unprivileged source";
        return;
    }
    // Reads the stored list afresh for each call; an unset key gives an empty list and shows
    // nothing.
    const QVariantList pending = registeredTerms();
    for (const QVariant &entry : pending) {
        // One error reply at most: the first refusal ends the call.
        if (!admit(entry.toMap(), QString()))
            return;
        emit showTermsPromptUi(entry.toMap());
    }
}

void WindowPromptManager::showStorageDevicePrompt(const QVariantMap &device)
{
    if (!callerIsPrivileged()) {
        qWarning() << "Ignoring message from unprivileged source to shown device added prompt.";
        return;
    }
    if (admit(device, driveOf(device)))
        emit storageDeviceUi(device);
}

void WindowPromptManager::termsPromptClosed(const QVariantMap &)
{
    // Ignores the map and clamps at 0, so extra close calls cannot drive the count negative.
    m_openPrompts = qMax(0, m_openPrompts - 1);
}

void WindowPromptManager::storageDevicePromptClosed(const QVariantMap &device)
{
    const auto open = m_openStoragePrompts.find(driveOf(device));
    // Devices without drive details have a null key, which admit() never inserts, so for them only
    // the global count drops.
    if (open != m_openStoragePrompts.end() && --open.value() <= 0)
        m_openStoragePrompts.erase(open);
    m_openPrompts = qMax(0, m_openPrompts - 1);
}

bool WindowPromptManager::admit(const QVariantMap &promptConfig, const QString &drive)
{
    const qint64 size = textSize(promptConfig, 0);
    // Content is checked first, so a prompt that is too large is refused even when slots are free,
    // and it takes no slot.
    if (size < 0 || size > MaximumPromptText) {
        qWarning() << "Refusing a prompt with too much or too deep content";
        refuse(QDBusError::LimitsExceeded, QStringLiteral("Prompt content too large"));
        return false;
    }
    // The global bound is checked before the per-drive one, so a full manager gives the general
    // message even for a new drive.
    if (m_openPrompts >= MaximumOpenPrompts) {
        qWarning() << "Refusing a prompt while" << m_openPrompts << "are open";
        refuse(QDBusError::LimitsExceeded, QStringLiteral("Too many open prompts"));
        return false;
    }
    if (!drive.isNull()) {
        // operator[] creates a 0 entry for a new drive; a refusal below leaves that entry in
        // place, and it is erased once it falls to zero in storageDevicePromptClosed().
        int &open = m_openStoragePrompts[drive];
        if (open >= MaximumStoragePromptsPerDrive) {
            qWarning() << "Refusing a further storage device prompt for the same drive";
            refuse(QDBusError::LimitsExceeded, QStringLiteral("Too many open prompts for the drive"));
            return false;
        }
        ++open;
    }
    // Both counts rise only after every check has passed.
    ++m_openPrompts;
    return true;
}

void WindowPromptManager::refuse(QDBusError::ErrorType type, const QString &text)
{
    // A direct C++ caller, such as QML or a test, gets no error reply, only the warning and a
    // false result from admit().
    if (calledFromDBus())
        sendErrorReply(type, text);
}

QString WindowPromptManager::termsId(const QVariantMap &promptConfig) const
{
    return promptConfig.value(QStringLiteral("name")).toString();
}

QVariantList WindowPromptManager::registeredTerms() const
{
    // An unset key gives an invalid QVariant, whose toList() is empty.
    return m_pending->value().toList();
}

bool WindowPromptManager::registerTerms(const QVariantMap &promptConfig)
{
    const QString id = termsId(promptConfig);
    if (id.isEmpty()) {
        qWarning() << "Cannot register terms, no term ID in config" << promptConfig;
        return false;
    }

    QVariantList pending = registeredTerms();
    for (const QVariant &entry : qAsConst(pending)) {
        if (termsId(entry.toMap()) == id) {
            qWarning() << "Terms are already registered" << id;
            // A repeated name counts as success but keeps the first stored config unchanged.
            return true;
        }
    }
    // New terms go at the end, so showPendingPrompts shows them in registration order.
    pending.append(promptConfig);
    storePending(pending);
    return true;
}

bool WindowPromptManager::unregisterTerms(const QVariantMap &promptConfig)
{
    const QString id = termsId(promptConfig);
    if (id.isEmpty()) {
        qWarning() << "Cannot unregister terms, no term ID in config" << promptConfig;
        return false;
    }

    QVariantList pending = registeredTerms();
    // Only the first entry with a matching name is removed.
    const auto found = std::find_if(pending.begin(), pending.end(), [this, &id](const QVariant &entry) {
        return termsId(entry.toMap()) == id;
    });
    if (found == pending.end()) {
        qWarning() << id << "not found in registered terms";
        return false;
    }
    pending.erase(found);
    storePending(pending);
    return true;
}

// An empty list unsets the key rather than storing an empty value.
void WindowPromptManager::storePending(const QVariantList &pending)
{
    m_pending->set(pending.isEmpty() ? QVariant() : QVariant(pending));
    // The write is pushed to the configuration service right away, so another client reading the
    // key sees the new list.
    m_pending->sync();
}
