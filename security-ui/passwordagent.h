#ifndef PASSWORDAGENT_H
#define PASSWORDAGENT_H

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <functional>

class QQmlEngine;
class QWindow;

// Asks the user for passwords on behalf of its sources (the secrets daemon's agent and the
// systemd ask-password agent): queues their requests, shows one at a time in the password
// dialog and runs the create / repeat / confirm steps each asks for.
class PasswordAgent : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString message READ message NOTIFY requestChanged)
    Q_PROPERTY(int applicationPid READ applicationPid NOTIFY requestChanged)
    Q_PROPERTY(Echo echo READ echo NOTIFY requestChanged)
    Q_PROPERTY(AllowedCharacters allowedCharacters READ allowedCharacters NOTIFY requestChanged)
    Q_PROPERTY(int minimumLength READ minimumLength NOTIFY requestChanged)
    Q_PROPERTY(int maximumLength READ maximumLength NOTIFY requestChanged)
    Q_PROPERTY(QString enterNewPasswordText READ enterNewPasswordText NOTIFY requestChanged)
    Q_PROPERTY(QString repeatNewPasswordText READ repeatNewPasswordText NOTIFY requestChanged)
    Q_PROPERTY(QString enterCurrentPasswordText READ enterCurrentPasswordText NOTIFY requestChanged)
    Q_PROPERTY(QString acceptText READ acceptText NOTIFY requestChanged)
    Q_PROPERTY(QString acceptNewPasswordText READ acceptNewPasswordText NOTIFY requestChanged)
    Q_PROPERTY(QString cancelText READ cancelText NOTIFY requestChanged)
    Q_PROPERTY(QString cancelNewPasswordText READ cancelNewPasswordText NOTIFY requestChanged)
    Q_PROPERTY(Actions requiredActions READ requiredActions NOTIFY requestChanged)
    Q_PROPERTY(Strength strength READ strength NOTIFY strengthChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY hintChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)

public:
    enum Status { Inactive = 0, ExpectingPassword = 1, AssessingPassword = 2, ConfirmingPassword = 3 };
    Q_ENUM(Status)
    enum Strength { Unknown = 0, Inadequate = 1, Adequate = 2, Weak = 3, Fair = 4, Strong = 5 };
    Q_ENUM(Strength)
    enum AllowedCharacters { NumericCharacters = 0, LatinCharacters = 1, AlphanumericCharacters = 2 };
    Q_ENUM(AllowedCharacters)
    enum Echo { Normal = 0, Mask = 1, DelayedMask = 2 };
    Q_ENUM(Echo)
    enum Action { Create = 1, Repeat = 2, Confirm = 4 };
    Q_DECLARE_FLAGS(Actions, Action)
    Q_FLAG(Actions)

    using ValidateDone = std::function<void(bool ok, const QString &error)>;
    using AssessDone = std::function<void(PasswordAgent::Strength strength, const QString &hint)>;

    // A request of a source. The source owns it; the agent keeps plain pointers and calls
    // release() when it will not touch the request again.
    class Request
    {
    public:
        Request(Actions actions, const QString &message, const QVariantMap &properties = QVariantMap());
        virtual ~Request();

        // Checks an entered password; `done` is called once with the answer, never after the
        // request is destroyed.
        virtual void validate(const QString &password, const ValidateDone &done) = 0;
        // Rates a candidate new password; the base version never answers.
        virtual void assess(const QString &password, const AssessDone &done);
        virtual bool isValidating() const = 0;
        virtual bool isAssessing() const;
        // The request succeeded; `password` is the new one when the actions hold Create.
        virtual void complete(const QString &password) = 0;
        virtual void reject() = 0;
        virtual void release() = 0;

        Actions actions;
        QString message;
        QVariantMap properties;
    };

    explicit PasswordAgent(QQmlEngine *engine, QObject *parent = nullptr);
    // The QML type; never used to ask for anything.
    explicit PasswordAgent(QObject *parent = nullptr);
    ~PasswordAgent() override;

    QString message() const { return m_message; }
    int applicationPid() const { return m_applicationPid; }
    Echo echo() const { return m_echo; }
    AllowedCharacters allowedCharacters() const { return m_allowedCharacters; }
    int minimumLength() const { return m_minimumLength; }
    int maximumLength() const { return m_maximumLength; }
    QString enterNewPasswordText() const { return m_enterNewPasswordText; }
    QString repeatNewPasswordText() const { return m_repeatNewPasswordText; }
    QString enterCurrentPasswordText() const { return m_enterCurrentPasswordText; }
    QString acceptText() const { return m_acceptText; }
    QString acceptNewPasswordText() const { return m_acceptNewPasswordText; }
    QString cancelText() const { return m_cancelText; }
    QString cancelNewPasswordText() const { return m_cancelNewPasswordText; }
    Actions requiredActions() const { return m_requiredActions; }
    Strength strength() const { return m_strength; }
    QString hint() const { return m_hint; }
    Status status() const;

    Q_INVOKABLE void submitPassword(const QString &password);
    Q_INVOKABLE void assessNewPassword(const QString &password);
    Q_INVOKABLE void cancel();

    // Queues a request; false when the dialog cannot be built (the caller keeps the request).
    bool addRequest(Request *request);
    void removeRequests(const QList<Request *> &requests);

    // The dialog document, "PasswordAgentDialog.qml" below the data directory by default.
    void setDialogPath(const QString &path);
    QString dialogPath() const { return m_dialogPath; }
    // How long an idle dialog is kept (ten minutes).
    void setDialogDestroyInterval(int milliseconds);
    QWindow *dialogWindow() const;

signals:
    void requestChanged();
    void strengthChanged();
    void hintChanged();
    void statusChanged();
    void show();
    void hide();
    void createPassword(const QString &error);
    void repeatPassword(const QString &error);
    void confirmPassword(const QString &error);
    void clearPassword(const QString &error);

private:
    bool ensureDialog();
    bool activateNextRequest();
    void readProperties(const Request *request);
    void finishCurrentRequest();
    void dropCurrentRequest();
    void startAssessment(const QString &password);
    void handleValidated(quint64 serial, bool ok, const QString &error);
    void handleAssessed(quint64 serial, Strength strength, const QString &hint);
    void resetStrength();
    void forgetPasswords();
    void destroyDialog();

    QPointer<QQmlEngine> m_engine;
    QString m_dialogPath;
    QPointer<QWindow> m_dialog;
    bool m_dialogFailed = false;

    QList<Request *> m_queue;
    Request *m_current = nullptr;
    // Identifies the current request, so an answer for an earlier one is recognised as late.
    quint64 m_currentSerial = 0;

    QString m_message;
    int m_applicationPid = 0;
    int m_minimumLength = 0;
    int m_maximumLength = 1000;
    Echo m_echo = DelayedMask;
    AllowedCharacters m_allowedCharacters = AlphanumericCharacters;
    Actions m_requiredActions;
    Actions m_pendingActions;
    Strength m_strength = Unknown;
    QString m_hint;
    bool m_assessPasswords = false;

    QString m_enterNewPasswordText;
    QString m_repeatNewPasswordText;
    QString m_enterCurrentPasswordText;
    QString m_acceptText;
    QString m_acceptNewPasswordText;
    QString m_cancelText;
    QString m_cancelNewPasswordText;
    QString m_incorrectPasswordText;
    QString m_passwordMismatchText;

    QString m_newPassword;
    QString m_passwordAwaitingAssessment;
    QTimer m_dialogDestroyTimer;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PasswordAgent::Actions)

#endif
