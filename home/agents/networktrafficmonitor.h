#ifndef NETWORKTRAFFICMONITOR_H
#define NETWORKTRAFFICMONITOR_H

#include <QDBusContext>
#include <QObject>
#include <QQmlParserStatus>
#include <QTimer>
#include <QVariantMap>

class QDBusObjectPath;

// Whether data is being downloaded or uploaded right now, for the status bar: while polling, a
// traffic counter registered with ConnMan reports byte counts every `interval` seconds, and a
// direction counts as busy from a report whose count grew until one interval (plus 100 ms) has
// passed without growth. Only ConnMan (the owner of "net.connman") may report.
class NetworkTrafficMonitor : public QObject, public QQmlParserStatus, protected QDBusContext
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool polling READ polling WRITE setPolling NOTIFY pollingChanged)
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    Q_PROPERTY(int accuracy READ accuracy WRITE setAccuracy NOTIFY accuracyChanged)
    Q_PROPERTY(QString servicePrefix READ servicePrefix WRITE setServicePrefix NOTIFY servicePrefixChanged)
    Q_PROPERTY(bool downloading READ downloading NOTIFY downloadingChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadingChanged)
    // QtDBus keeps the call context on the object an adaptor belongs to, not on the adaptor.
    friend class ConnmanCounterAdaptor;

public:
    explicit NetworkTrafficMonitor(QObject *parent = nullptr);
    ~NetworkTrafficMonitor() override;

    bool polling() const;
    void setPolling(bool polling);
    int interval() const;
    void setInterval(int seconds);
    int accuracy() const;
    void setAccuracy(int accuracy);
    QString servicePrefix() const;
    void setServicePrefix(const QString &prefix);
    bool downloading() const;
    bool uploading() const;

    // The counter's object path on the system bus.
    QString counterPath() const;

    void classBegin() override;
    void componentComplete() override;

    // ConnMan's counter calls, through the adaptor.
    void Usage(const QDBusObjectPath &service, const QVariantMap &home, const QVariantMap &roaming);
    void Release();

signals:
    void pollingChanged();
    void intervalChanged();
    void accuracyChanged();
    void servicePrefixChanged();
    void downloadingChanged();
    void uploadingChanged();

private:
    struct Direction {
        QString key;            // "RX.Bytes" or "TX.Bytes"
        quint64 homeBytes = 0;
        quint64 roamingBytes = 0;
        bool active = false;
        QTimer holdTimer;
    };

    void registerCounter();
    void unregisterCounter();
    void reregisterCounter();
    // Stores the new counts; true when a count grew.
    bool updateCounts(Direction &direction, const QVariantMap &home, const QVariantMap &roaming);
    // Sets the flag; true when it changed.
    bool setActive(Direction &direction, bool active);
    void handleHoldExpired(Direction &direction, void (NetworkTrafficMonitor::*changed)());
    // Which of the flags changed.
    struct TrafficChanges {
        bool downloading = false;
        bool uploading = false;
    };
    // A report for one direction; true when its flag changed.
    bool updateDirection(Direction &direction, const QVariantMap &home, const QVariantMap &roaming);
    TrafficChanges clearTraffic();
    void emitTrafficChanges(TrafficChanges changes);

    QString m_counterPath;
    QString m_servicePrefix;
    int m_interval = 2;
    int m_accuracy = 10;
    bool m_polling = false;
    bool m_componentComplete = false;
    Direction m_download;
    Direction m_upload;
};

#endif
