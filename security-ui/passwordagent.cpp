/*
 * Requests wait in a queue and only m_current is active. activateNextRequest() loads its
 * properties and emits the first step. submitPassword() walks the create, repeat and confirm steps
 * by clearing bits in m_pendingActions. Answers from validate() and assess() arrive through
 * callbacks that check the agent still exists and that the serial still matches. Finishing,
 * cancelling or removing a request moves to the next one; with the queue empty, the dialog is
 * hidden and a single-shot timer later destroys it.
 */
#include "passwordagent.h"

#include "agentdialog.h"
#include "secretwipe.h"
#include "securityuilogging.h"
#include "securityuipaths.h"

#include <QQmlEngine>
#include <QWindow>

namespace {

// 10 * 60 * 1000 = 600000 milliseconds.
const int DialogDestroyInterval = 10 * 60 * 1000;

// A key that is present wins, even when its value converts to an empty string; only a missing key
// falls back to the translated default id.
QString textProperty(const QVariantMap &properties, const char *key, const char *defaultId)
{
    const auto it = properties.constFind(QLatin1String(key));
    return it != properties.constEnd() ? it->toString() : qtTrId(defaultId);
}

// A value that does not convert to an int yields 0 rather than the default.
int intProperty(const QVariantMap &properties, const char *key, int defaultValue)
{
    return properties.value(QLatin1String(key), defaultValue).toInt();
}

} // namespace

PasswordAgent::Request::Request(Actions actions, const QString &message, const QVariantMap &properties)
    : actions(actions)
    , message(message)
    , properties(properties)
{
}

PasswordAgent::Request::~Request() = default;

void PasswordAgent::Request::assess(const QString &, const AssessDone &)
{
}

bool PasswordAgent::Request::isAssessing() const
{
    return false;
}

PasswordAgent::PasswordAgent(QQmlEngine *engine, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_dialogPath(SecurityUiPaths::passwordDialog())
{
    m_dialogDestroyTimer.setSingleShot(true);
    m_dialogDestroyTimer.setInterval(DialogDestroyInterval);
    connect(&m_dialogDestroyTimer, &QTimer::timeout, this, &PasswordAgent::destroyDialog);
}

// With no engine, ensureDialog() always fails, so addRequest() refuses every request.
PasswordAgent::PasswordAgent(QObject *parent)
    : PasswordAgent(nullptr, parent)
{
}

PasswordAgent::~PasswordAgent()
{
    forgetPasswords();
    delete m_dialog.data();
}

PasswordAgent::Status PasswordAgent::status() const
{
    if (!m_current)
        return Inactive;
    // Validation is checked before assessment, so a request doing both reports ConfirmingPassword.
    if (m_current->isValidating())
        return ConfirmingPassword;
    if (m_current->isAssessing())
        return AssessingPassword;
    return ExpectingPassword;
}

void PasswordAgent::setDialogPath(const QString &path)
{
    if (m_dialogPath == path)
        return;
    m_dialogPath = path;
}

void PasswordAgent::setDialogDestroyInterval(int milliseconds)
{
    if (m_dialogDestroyTimer.interval() == milliseconds)
        return;
    m_dialogDestroyTimer.setInterval(milliseconds);
}

QWindow *PasswordAgent::dialogWindow() const
{
    return m_dialog;
}

bool PasswordAgent::addRequest(Request *request)
{
    // Stopped before anything else, so an idle dialog is never destroyed while a new request is
    // arriving, even if that request is then refused.
    m_dialogDestroyTimer.stop();
    if (!request || !ensureDialog())
        return false;

    m_queue.append(request);
    if (m_current)
        return true;
    if (activateNextRequest())
        emit show();
    return true;
}

bool PasswordAgent::ensureDialog()
{
    // A failed build is never retried: every later addRequest() returns false.
    if (m_dialogFailed || !m_engine)
        return false;
    // The pointer becomes null once the window is gone, so the next request builds a new dialog.
    if (m_dialog)
        return true;

    QWindow *window = AgentDialog::create(m_engine, m_dialogPath, QVariant::fromValue(this),
                                          {nullptr, "Failed to construct password dialog",
                                           "Password dialog component is not a window"});
    if (!window) {
        m_dialogFailed = true;
        return false;
    }
    m_dialog = window;
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            emit clearPassword(QString());
    });
    return true;
}

bool PasswordAgent::activateNextRequest()
{
    // Clears secrets left by the previous request before anything new is loaded.
    forgetPasswords();
    if (m_queue.isEmpty()) {
        m_pendingActions = {};
        emit statusChanged();
        return false;
    }

    m_current = m_queue.takeFirst();
    // Callbacks capture this value; raising it makes answers for earlier requests arrive as late
    // and be ignored.
    ++m_currentSerial;
    m_message = m_current->message;
    m_requiredActions = m_current->actions;
    m_pendingActions = m_current->actions;
    readProperties(m_current);
    // When assessment is on, Inadequate blocks the create step until an assessment reports at
    // least Adequate.
    m_strength = m_assessPasswords ? Inadequate : Unknown;
    m_hint.clear();

    emit requestChanged();
    emit strengthChanged();
    emit statusChanged();

    // The first step is Create when present, otherwise Confirm; for example, Create|Repeat|Confirm
    // starts with createPassword().
    if (m_pendingActions & Create)
        emit createPassword(QString());
    else if (m_pendingActions & Confirm)
        emit confirmPassword(QString());
    return true;
}

void PasswordAgent::readProperties(const Request *request)
{
    const QVariantMap &properties = request->properties;
    // A creating request labels the current password as the old one and uses the OK button.
    const bool creating = request->actions & Create;

    m_applicationPid = intProperty(properties, "applicationPid", 0);
    m_minimumLength = intProperty(properties, "minimumLength", 0);
    m_maximumLength = intProperty(properties, "maximumLength", 1000);
    m_echo = static_cast<Echo>(intProperty(properties, "echo", DelayedMask));
    // The key is spelled with three l's in the protocol.
    m_allowedCharacters = static_cast<AllowedCharacters>(intProperty(properties, "alllowedCharacters", AlphanumericCharacters));
    m_assessPasswords = properties.value(QStringLiteral("assessPasswords"), false).toBool();

    m_enterNewPasswordText = textProperty(properties, "enterNewPasswordText", "quillet-korvo-home-security-ui-la-enter-new-password");
    m_repeatNewPasswordText = textProperty(properties, "repeatNewPasswordText", "quillet-korvo-home-security-ui-la-repeat-new-password");
    m_enterCurrentPasswordText = textProperty(properties, "enterCurrentPasswordText",
                                              creating ? "quillet-korvo-home-security-ui-la-enter-old-password"
                                                       : "quillet-korvo-home-security-ui-la-enter-current-password");
    m_acceptText = textProperty(properties, "acceptText",
                                creating ? "quillet-korvo-home-security-ui-bt-ok" : "quillet-korvo-home-security-ui-bt-confirm");
    m_acceptNewPasswordText = textProperty(properties, "acceptNewPasswordText", "quillet-korvo-home-security-ui-bt-ok");
    m_cancelText = textProperty(properties, "cancelText", "quillet-korvo-home-security-ui-bt-cancel");
    m_cancelNewPasswordText = textProperty(properties, "cancelNewPasswordText", "quillet-korvo-home-security-ui-bt-cancel");
    m_incorrectPasswordText = textProperty(properties, "incorrectPasswordText", "quillet-korvo-home-security-ui-la-incorrect-password");
    m_passwordMismatchText = textProperty(properties, "passwordMismatchText", "quillet-korvo-home-security-ui-la-passwords-mismatch");
}

void PasswordAgent::submitPassword(const QString &password)
{
    // Input is ignored while an asynchronous check is running.
    if (!m_current || m_current->isAssessing() || m_current->isValidating())
        return;

    if (m_pendingActions & Create) {
        // Adequate and every rating above it (Weak, Fair, Strong) pass; Unknown and Inadequate do
        // not.
        if (m_assessPasswords && m_strength < Adequate)
            return;
        m_pendingActions &= ~Actions(Create);
        SecretWipe::wipe(m_newPassword);
        m_newPassword = password;
        emit repeatPassword(QString());
        return;
    }

    if (m_pendingActions & Repeat) {
        // A mismatch puts Create back and discards the first entry, so both passwords must be
        // typed again.
        if (password != m_newPassword) {
            m_pendingActions |= Create;
            SecretWipe::wipe(m_newPassword);
            // The next create step must be assessed afresh before it can be accepted.
            resetStrength();
            emit createPassword(m_passwordMismatchText);
            return;
        }
        m_pendingActions &= ~Actions(Repeat);
        // Worked through for Create|Repeat|Confirm: the first submission leaves Repeat|Confirm, a
        // matching second leaves Confirm and asks for the current password, and the third
        // submission is validated.
        if (m_pendingActions == Actions(Confirm)) {
            emit confirmPassword(QString());
            return;
        }
        m_current->complete(m_newPassword);
        finishCurrentRequest();
        return;
    }

    // Only a lone Confirm step reaches validation; any other leftover combination ignores the
    // submission.
    if (m_pendingActions != Actions(Confirm))
        return;

    const quint64 serial = m_currentSerial;
    // The guard and the serial make a callback arriving after the agent is gone, or after the
    // request changed, do nothing.
    QPointer<PasswordAgent> agent(this);
    m_current->validate(password, [agent, serial](bool ok, const QString &error) {
        if (agent)
            agent->handleValidated(serial, ok, error);
    });
    emit statusChanged();
}

void PasswordAgent::handleValidated(quint64 serial, bool ok, const QString &error)
{
    if (!m_current || serial != m_currentSerial)
        return;
    if (!ok) {
        // The request's own error text wins over the generic incorrect-password text.
        emit confirmPassword(error.isEmpty() ? m_incorrectPasswordText : error);
        emit statusChanged();
        return;
    }
    m_current->complete(m_newPassword);
    finishCurrentRequest();
}

void PasswordAgent::assessNewPassword(const QString &password)
{
    // Assessment runs only during a create step of a request that asked for it.
    if (!m_current || m_current->isValidating() || !m_assessPasswords || !(m_pendingActions & Create))
        return;
    // While a rating is in flight, only the latest candidate is kept, replacing any earlier one,
    // so fast typing queues at most one.
    if (m_current->isAssessing()) {
        SecretWipe::wipe(m_passwordAwaitingAssessment);
        m_passwordAwaitingAssessment = password;
        return;
    }
    startAssessment(password);
}

void PasswordAgent::startAssessment(const QString &password)
{
    const quint64 serial = m_currentSerial;
    QPointer<PasswordAgent> agent(this);
    m_current->assess(password, [agent, serial](Strength strength, const QString &hint) {
        if (agent)
            agent->handleAssessed(serial, strength, hint);
    });
    emit statusChanged();
}

void PasswordAgent::handleAssessed(quint64 serial, Strength strength, const QString &hint)
{
    if (!m_current || serial != m_currentSerial)
        return;
    // The waiting candidate is sent for rating before this result is applied; the result for the
    // older candidate is still shown until the newer one answers.
    if (!m_passwordAwaitingAssessment.isEmpty()) {
        QString next = m_passwordAwaitingAssessment;
        SecretWipe::wipe(m_passwordAwaitingAssessment);
        startAssessment(next);
        SecretWipe::wipe(next);
    }
    // Properties are notified only when they actually change.
    if (m_hint != hint) {
        m_hint = hint;
        emit hintChanged();
    }
    if (m_strength != strength) {
        m_strength = strength;
        emit strengthChanged();
    }
    emit statusChanged();
}

void PasswordAgent::cancel()
{
    if (!m_current)
        return;
    m_current->reject();
    finishCurrentRequest();
}

void PasswordAgent::removeRequests(const QList<Request *> &requests)
{
    if (requests.isEmpty())
        return;
    for (Request *request : requests)
        m_queue.removeAll(request);
    // A removed current request gets neither reject() nor release(); the agent just moves on.
    if (m_current && requests.contains(m_current))
        dropCurrentRequest();
}

void PasswordAgent::finishCurrentRequest()
{
    Request *finished = m_current;
    // The pointer is cleared and the secrets wiped before release(), so the agent holds neither
    // once the source may free the request.
    m_current = nullptr;
    forgetPasswords();
    finished->release();
    dropCurrentRequest();
}

void PasswordAgent::dropCurrentRequest()
{
    m_current = nullptr;
    // When the queue is empty and a dialog exists, it is hidden and the idle timer starts.
    if (activateNextRequest() || !m_dialog)
        return;
    emit hide();
    m_dialogDestroyTimer.start();
}

void PasswordAgent::resetStrength()
{
    // A candidate queued for the old attempt must not be rated after a mismatch.
    SecretWipe::wipe(m_passwordAwaitingAssessment);
    const Strength initial = m_assessPasswords ? Inadequate : Unknown;
    if (!m_hint.isEmpty()) {
        m_hint.clear();
        emit hintChanged();
    }
    if (m_strength != initial) {
        m_strength = initial;
        emit strengthChanged();
    }
}

void PasswordAgent::forgetPasswords()
{
    SecretWipe::wipe(m_newPassword);
    SecretWipe::wipe(m_passwordAwaitingAssessment);
}

void PasswordAgent::destroyDialog()
{
    AgentDialog::destroy(m_engine, m_dialog);
}
