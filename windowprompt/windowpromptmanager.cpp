#include "windowpromptmanager.h"

#include "busname.h"
#include "mgconfitem.h"
#include "windowpromptadaptor.h"

#include <QDBusConnection>
#include <QDebug>

namespace {

const QString ObjectPath = QStringLiteral("/com/korvo/windowprompt");
const QString ServiceName = QStringLiteral("com.korvo.windowprompt");
const QString PendingKey = QStringLiteral("/desktop/quillet-korvo-home/windowprompt/pending");

} // namespace

WindowPromptManager::WindowPromptManager(QObject *parent)
    : QObject(parent)
    , m_pending(new MGConfItem(PendingKey, this))
    , m_adaptor(new WindowPromptAdaptor(this))
{
    QDBusConnection bus = QDBusConnection::sessionBus();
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
    emit showTermsPromptUi(promptConfig);
}

void WindowPromptManager::showPendingPrompts()
{
    if (!callerIsPrivileged()) {
        qWarning() << "Ignoring message from unprivileged source";
        return;
    }
    const QVariantList pending = registeredTerms();
    for (const QVariant &entry : pending)
        emit showTermsPromptUi(entry.toMap());
}

void WindowPromptManager::showStorageDevicePrompt(const QVariantMap &device)
{
    if (!callerIsPrivileged()) {
        qWarning() << "Ignoring message from unprivileged source to shown device added prompt.";
        return;
    }
    emit storageDeviceUi(device);
}

QString WindowPromptManager::termsId(const QVariantMap &promptConfig) const
{
    return promptConfig.value(QStringLiteral("name")).toString();
}

QVariantList WindowPromptManager::registeredTerms() const
{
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
            return true;
        }
    }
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
    m_pending->sync();
}
