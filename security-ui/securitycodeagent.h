#ifndef SECURITYCODEAGENT_H
#define SECURITYCODEAGENT_H

#include "authenticationinput.h"

#include <QPointer>
#include <QTimer>

class QQmlEngine;
class QWindow;

// The device lock's security-code prompt: shows the full-screen code dialog when the device-lock
// service asks the registered input, and keeps the window for ten idle minutes afterwards.
class SecurityCodeAgent : public TaviDeviceLock::AuthenticationInput
{
    Q_OBJECT
public:
    explicit SecurityCodeAgent(QQmlEngine *engine, QObject *parent = nullptr);
    ~SecurityCodeAgent() override;

    // The dialog document, "SecurityCodeDialog.qml" below the data directory by default.
    void setDialogPath(const QString &path);
    // How long an idle dialog is kept (ten minutes).
    void setDialogDestroyInterval(int milliseconds);
    QWindow *dialogWindow() const;

signals:
    void reset();
    void show();
    void hide();

private:
    bool ensureDialog();
    void handleStarted(int feedbackCode, const QVariantMap &data);
    void handleUnavailable(int errorCode);
    void handleEnded();
    void destroyDialog();

    QPointer<QQmlEngine> m_engine;
    QString m_dialogPath;
    QPointer<QWindow> m_dialog;
    bool m_dialogFailed = false;
    QTimer m_dialogDestroyTimer;
};

#endif
