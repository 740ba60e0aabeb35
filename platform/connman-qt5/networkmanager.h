#ifndef NETWORKMANAGER_H
#define NETWORKMANAGER_H

#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QVariantMap>

class NetworkTechnology;

// ConnMan's manager ("net.connman" at "/" on the system bus), reduced to its technologies.
// The list is read when ConnMan appears and follows TechnologyAdded and TechnologyRemoved;
// technologiesChanged() fires after each change. Technologies belong to the manager.
class NetworkManager : public QObject
{
    Q_OBJECT

public:
    explicit NetworkManager(QObject *parent = nullptr);
    ~NetworkManager() override;

    // The technology of that type ("bluetooth"), or null while ConnMan has not reported it.
    NetworkTechnology *getTechnology(const QString &type) const;

signals:
    void technologiesChanged();

private slots:
    void handleTechnologyAdded(const QDBusObjectPath &path, const QVariantMap &properties);
    void handleTechnologyRemoved(const QDBusObjectPath &path);

private:
    void readTechnologies();
    void clearTechnologies();

    QHash<QString, NetworkTechnology *> m_technologies; // by object path
};

#endif
