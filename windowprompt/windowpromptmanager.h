#ifndef WINDOWPROMPTMANAGER_H
#define WINDOWPROMPTMANAGER_H

#include "privilegecheck.h"

#include <QDBusContext>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

class MGConfItem;
class WindowPromptAdaptor;

// Shows terms and storage device prompts on behalf of privileged processes: the QML that creates
// it shows a window for each showTermsPromptUi and storageDeviceUi. It serves
// "com.korvo.windowprompt" at "/com/korvo/windowprompt" on the session bus, and keeps terms
// that still need the user's answer in a configuration key, at most one per terms id ("name").
class WindowPromptManager : public QObject, protected QDBusContext
{
    Q_OBJECT

public:
    explicit WindowPromptManager(QObject *parent = nullptr);
    ~WindowPromptManager() override;

    // Seam for tests: the check D-Bus callers have to pass.
    void setPrivilegeCheck(const Quillet::PrivilegeCheck &check);

    Q_INVOKABLE void showTermsPrompt(const QVariantMap &promptConfig);
    Q_INVOKABLE void showPendingPrompts();
    Q_INVOKABLE void showStorageDevicePrompt(const QVariantMap &device);

    Q_INVOKABLE QString termsId(const QVariantMap &promptConfig) const;
    Q_INVOKABLE QVariantList registeredTerms() const;
    Q_INVOKABLE bool registerTerms(const QVariantMap &promptConfig);
    Q_INVOKABLE bool unregisterTerms(const QVariantMap &promptConfig);

signals:
    void showTermsPromptUi(const QVariantMap &promptConfig);
    void storageDeviceUi(const QVariantMap &promptConfig);

private:
    bool callerIsPrivileged() const;
    void storePending(const QVariantList &pending);

    MGConfItem *m_pending;
    WindowPromptAdaptor *m_adaptor;
    Quillet::PrivilegeCheck m_privilegeCheck;
};

#endif
