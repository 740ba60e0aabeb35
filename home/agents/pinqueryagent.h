#ifndef PINQUERYAGENT_H
#define PINQUERYAGENT_H

#include <QDBusContext>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QStringList>

class HomeWindow;
class MGConfItem;
class PinQueryAdaptor;
class QOfonoExtModemManager;
class QOfonoExtSimInfo;
class QOfonoManager;
class QOfonoSimManager;

// Decides when the home screen asks for a SIM PIN or PUK: follows the modems and their SIMs,
// publishes the SIM that needs attention, lets the user skip one SIM after the other, and takes
// requests over D-Bus ("com.korvo.PinQuery") to run the query again. When configured, a
// full-screen warning asks for a restart after a SIM card is inserted or removed.
class PinQueryAgent : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool simPinRequired READ simPinRequired NOTIFY simPinRequiredChanged)
    Q_PROPERTY(bool simPinCompleted READ simPinCompleted WRITE setSimPinCompleted NOTIFY simPinCompletedChanged)
    Q_PROPERTY(SimStatus simStatus READ simStatus NOTIFY simStatusChanged)
    Q_PROPERTY(ModemStatus modemStatus READ modemStatus NOTIFY modemStatusChanged)
    Q_PROPERTY(QString modemPath READ modemPath NOTIFY modemPathChanged)
    Q_PROPERTY(QString simName READ simName NOTIFY simNameChanged)
    // What the published SIM asks for, "pin" or "puk", so the entry view can say which code.
    Q_PROPERTY(QString simPinType READ simPinType NOTIFY simPinTypeChanged)

public:
    enum SimStatus { SimUndefined = 0, SimReady = 1, NoSim = 2 };
    Q_ENUM(SimStatus)
    enum ModemStatus { ModemUndefined = 0, ModemReady = 1, NoModem = 2 };
    Q_ENUM(ModemStatus)
    enum WarningType { InsertionWarning = 0, RemovalWarning = 1 };
    Q_ENUM(WarningType)

    explicit PinQueryAgent(QObject *parent = nullptr);
    ~PinQueryAgent() override;

    bool enabled() const;
    void setEnabled(bool enabled);
    bool simPinRequired() const;
    bool simPinCompleted() const;
    void setSimPinCompleted(bool completed);
    SimStatus simStatus() const;
    ModemStatus modemStatus() const;
    QString modemPath() const;
    QString simName() const;
    QString simPinType() const;

    Q_INVOKABLE bool isWindowVisible() const;
    Q_INVOKABLE bool skipSimPin();

    // A new query cycle, for `modemPath` only unless it is empty; the D-Bus adaptor's methods.
    // A D-Bus caller must pass the privilege check.
    void requestSimPin(const QString &modemPath);

signals:
    void enabledChanged();
    void simPinRequiredChanged();
    void simPinCompletedChanged();
    void simStatusChanged();
    void modemStatusChanged();
    void modemPathChanged();
    void simNameChanged();
    void simPinTypeChanged();
    void showSimPinInput();
    void requestCanceled(const QString &modemPath);

private slots:
    void closeWindow();
    bool handleNextSimPin();
    void modemAdded(const QString &path);
    void modemRemoved(const QString &path);
    void managerAvailable(bool available);
    void enabledModemsChanged(const QStringList &modems);
    void simStateChanged();
    void subscriberIdentityChanged(const QString &imsi);

private:
    // Evaluates the SIMs and publishes what changed; true when it asked QML to show the query.
    bool updateSimState();
    // Updates the published fields without signals; false while the state is not settled.
    bool evaluateSims();
    bool isRelevant(const QString &modemPath) const;
    // Asks QML to show the query when it may; true when it did.
    bool showIfNeeded();
    void setModemStatus(ModemStatus status);
    void setSimStatus(SimStatus status);
    void handlePresentSimChanged(int index, bool present);
    void showWarningWindow(const QString &title, WarningType type);

    QSharedPointer<QOfonoManager> m_ofonoManager;
    QSharedPointer<QOfonoExtModemManager> m_modemManager;
    PinQueryAdaptor *m_adaptor;
    QMap<QString, QOfonoSimManager *> m_simManagers;
    QMap<QString, QOfonoExtSimInfo *> m_simInfos;
    QString m_requestedModemPath;
    QStringList m_handledModems;
    QStringList m_enabledModems;
    bool m_newModem = false;
    bool m_batchEnd = false;
    bool m_rebootOnSimInsert = false;
    bool m_rebootWarningOnSimRemove = false;
    QPointer<HomeWindow> m_window;

    bool m_enabled = false;
    bool m_simPinRequired = false;
    bool m_simPinCompleted = false;
    SimStatus m_simStatus = SimUndefined;
    ModemStatus m_modemStatus = ModemUndefined;
    QString m_modemPath;
    QString m_simName;
    QString m_simPinType;
};

#endif
