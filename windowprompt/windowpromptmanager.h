#ifndef WINDOWPROMPTMANAGER_H
#define WINDOWPROMPTMANAGER_H

#include "privilegecheck.h"

#include <QDBusContext>
#include <QDBusError>
#include <QHash>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

class MGConfItem;
class WindowPromptAdaptor;

// Shows terms and storage device prompts on behalf of privileged processes: the QML that creates
// it shows a window for each showTermsPromptUi and storageDeviceUi. It serves
// "com.korvo.windowprompt" at "/com/korvo/windowprompt" on the session bus, and keeps terms
// that still need the user's answer in a configuration key, at most one per terms id ("name").
//
// What it asks QML to show is bounded: a prompt counts as open from its signal until QML reports
// it closed (termsPromptClosed, storageDevicePromptClosed). A prompt beyond the open ones allowed,
// beyond the storage prompts allowed for one drive, or with more text than a prompt may hold is
// refused (a D-Bus caller gets LimitsExceeded) and not shown.
class WindowPromptManager : public QObject, protected QDBusContext
{
    Q_OBJECT

public:
    static constexpr int MaximumOpenPrompts = 16;
    // A drive is told apart by its vendor, model and bus, as the description gives them; a
    // description without any of them counts among the open prompts only.
    static constexpr int MaximumStoragePromptsPerDrive = 2;
    // Characters of all the texts of one prompt together, names included.
    static constexpr int MaximumPromptText = 64 * 1024;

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

    // QML closed the window of a prompt it was given: its place is free again.
    Q_INVOKABLE void termsPromptClosed(const QVariantMap &promptConfig);
    Q_INVOKABLE void storageDevicePromptClosed(const QVariantMap &device);

signals:
    void showTermsPromptUi(const QVariantMap &promptConfig);
    void storageDeviceUi(const QVariantMap &promptConfig);

private:
    bool callerIsPrivileged() const;
    void storePending(const QVariantList &pending);
    // Whether a prompt with this configuration may open now; refuses it otherwise.
    bool admit(const QVariantMap &promptConfig, const QString &drive);
    void refuse(QDBusError::ErrorType type, const QString &text);

    MGConfItem *m_pending;
    WindowPromptAdaptor *m_adaptor;
    Quillet::PrivilegeCheck m_privilegeCheck;
    int m_openPrompts = 0;
    QHash<QString, int> m_openStoragePrompts; // by drive
};

#endif
