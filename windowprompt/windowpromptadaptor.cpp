/*
 * Forwards each D-Bus call of interface com.korvo.windowprompt unchanged to its manager, which
 * also owns the adaptor.
 */
#include "windowpromptadaptor.h"

#include "windowpromptmanager.h"

WindowPromptAdaptor::WindowPromptAdaptor(WindowPromptManager *manager)
    : QDBusAbstractAdaptor(manager)
    , m_manager(manager)
{
    // Relays the manager's signals onto the bus.
    setAutoRelaySignals(true);
}

WindowPromptAdaptor::~WindowPromptAdaptor() = default;

void WindowPromptAdaptor::showTermsPrompt(const QVariantMap &promptConfig)
{
    m_manager->showTermsPrompt(promptConfig);
}

void WindowPromptAdaptor::showPendingPrompts()
{
    m_manager->showPendingPrompts();
}

void WindowPromptAdaptor::showStorageDevicePrompt(const QVariantMap &device)
{
    m_manager->showStorageDevicePrompt(device);
}
