#ifndef LOCATIONSTATUS_H
#define LOCATIONSTATUS_H

#include <QDBusContext>
#include <QHash>
#include <QObject>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

// The state of location positioning for the status bar, summarised from the Geoclue position
// providers on the session bus: those described in the providers directory are asked at
// creation, any provider that reports a status change is followed, and one that leaves the bus
// is forgotten. Providers are keyed by their unique connection name, so a provider that owns two
// names counts once.
class LocationStatus : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(QString path READ path CONSTANT)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)

public:
    enum State { Off = 0, Acquiring = 1, PartialFix = 2, Fix = 3 };
    Q_ENUM(State)

    explicit LocationStatus(QObject *parent = nullptr);
    // A seam for tests: the directory of "*.provider" files.
    LocationStatus(const QString &providersDirectory, QObject *parent = nullptr);

    bool enabled() const;
    bool connected() const;
    QString path() const;
    State state() const;

signals:
    void enabledChanged();
    void connectedChanged();
    void stateChanged();

private slots:
    void positionProviderStatusChanged(int status);
    void serviceUnregistered(const QString &service);
    void providerGetStatusFinished(QDBusPendingCallWatcher *watcher);

private:
    void askDescribedProviders(const QString &providersDirectory);
    // Follows the provider until it leaves the bus; false when it has left already.
    bool watch(const QString &uniqueName);
    void recompute();

    QDBusServiceWatcher *m_watcher;
    QHash<QString, int> m_providerStatus;
    State m_state = Off;
};

#endif
