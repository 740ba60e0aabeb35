/*
 * Drives the full-screen QML security-code dialog from the AuthenticationInput signals. A start or
 * an unavailable input builds the window on demand through AgentDialog and shows it. An end hides
 * it and starts a single-shot timer that destroys the idle window. Once the dialog has failed to
 * build, it is not built again, and every later request is cancelled. The window's active state is
 * mirrored through setActive().
 */
#include "securitycodeagent.h"

#include "agentdialog.h"
#include "securityuilogging.h"
#include "securityuipaths.h"

#include <QQmlEngine>
#include <QWindow>

SecurityCodeAgent::SecurityCodeAgent(QQmlEngine *engine, QObject *parent)
    : TaviDeviceLock::AuthenticationInput(0, parent)
    , m_engine(engine)
    , m_dialogPath(SecurityUiPaths::securityCodeDialog())
{
    m_dialogDestroyTimer.setSingleShot(true);
    // Ten minutes by default; ensureDialog() stops the timer on every request, so the timer never
    // destroys a window that is in use.
    m_dialogDestroyTimer.setInterval(10 * 60 * 1000);
    connect(&m_dialogDestroyTimer, &QTimer::timeout, this, &SecurityCodeAgent::destroyDialog);
    connect(this, &AuthenticationInput::authenticationStarted, this, &SecurityCodeAgent::handleStarted);
    connect(this, &AuthenticationInput::authenticationUnavailable, this, &SecurityCodeAgent::handleUnavailable);
    connect(this, &AuthenticationInput::authenticationEnded, this, &SecurityCodeAgent::handleEnded);
}

SecurityCodeAgent::~SecurityCodeAgent()
{
    // QPointer::data() is null once the window is gone, and deleting null does nothing.
    delete m_dialog.data();
}

void SecurityCodeAgent::setDialogPath(const QString &path)
{
    if (m_dialogPath == path)
        return;
    m_dialogPath = path;
}

void SecurityCodeAgent::setDialogDestroyInterval(int milliseconds)
{
    if (m_dialogDestroyTimer.interval() == milliseconds)
        return;
    m_dialogDestroyTimer.setInterval(milliseconds);
}

QWindow *SecurityCodeAgent::dialogWindow() const
{
    return m_dialog;
}

bool SecurityCodeAgent::ensureDialog()
{
    m_dialogDestroyTimer.stop();
    // A failed build stays failed for this object's lifetime, so a broken document is not loaded
    // again on each request.
    if (m_dialogFailed || !m_engine)
        return false;
    if (m_dialog)
        return true;

    QWindow *window = AgentDialog::create(m_engine, m_dialogPath, QVariant::fromValue(static_cast<QObject *>(this)),
                                          {"Error constructing the security code dialog",
                                           "Failed to construct security code dialog",
                                           "Security code dialog component is not a window"});
    if (!window) {
        m_dialogFailed = true;
        return false;
    }
    m_dialog = window;
    // activeChanged reports only later changes, so the current state is copied once here.
    setActive(window->isActive());
    connect(window, &QWindow::activeChanged, this, [this] {
        if (m_dialog)
            setActive(m_dialog->isActive());
    });
    return true;
}

void SecurityCodeAgent::handleStarted(int feedbackCode, const QVariantMap &data)
{
    // Without a dialog, the request is cancelled rather than left open.
    if (!ensureDialog()) {
        cancel();
        return;
    }
    emit reset();
    emit feedback(feedbackCode, data);
    m_dialog->showFullScreen();
    m_dialog->raise();
}

void SecurityCodeAgent::handleUnavailable(int errorCode)
{
    if (!ensureDialog()) {
        cancel();
        return;
    }
    emit reset();
    emit error(errorCode);
    emit show();
}

void SecurityCodeAgent::handleEnded()
{
    emit hide();
    m_dialogDestroyTimer.start();
}

void SecurityCodeAgent::destroyDialog()
{
    AgentDialog::destroy(m_engine, m_dialog);
}
