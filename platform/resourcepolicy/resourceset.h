#ifndef RESOURCEPOLICY_RESOURCESET_H
#define RESOURCEPOLICY_RESOURCESET_H

#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class QDBusPendingCallWatcher;

namespace ResourcePolicy {

class Resource;

// A set of resources an application asks the device's resource manager for, as one request of
// an application class ("event", "player", ...). The manager decides who holds what; this
// class only asks and passes its answers on.
//
// The resource manager on the system bus: service "org.velmoraos.resource", object
// "/org/velmoraos/resource", interface "org.velmoraos.resource.Manager":
//   Acquire(s applicationClass, as resources, b alwaysReply) -> b granted
//       asks for the resources; a true answer grants them at once;
//   Release()
//       gives back everything the caller holds;
//   signal Granted()  the caller's resources are granted (later, or again after a loss);
//   signal Lost()     the caller's resources went to someone else.
// The signals are taken only from the owner of the service name; they concern the connection
// they are sent to (the manager sends them to that connection alone).
//
// Without a manager on the bus nothing is ever granted and nothing is logged: the set stays
// quietly ungranted, and whoever waits for resourcesGranted() simply never acts.
class ResourceSet : public QObject
{
    Q_OBJECT

public:
    static QString service();
    static QString path();
    static QString interface();

    explicit ResourceSet(const QString &applicationClass, QObject *parent = nullptr);
    ~ResourceSet() override; // releases what was asked for

    // Takes ownership.
    void addResourceObject(Resource *resource);
    // Ask the manager to answer every request, also those that change nothing.
    void setAlwaysReply();

    QStringList resourceNames() const;
    bool isGranted() const;

    bool acquire();
    bool release();

signals:
    void resourcesGranted();
    void lostResources();

private slots:
    void handleGranted();
    void handleLost();

private:
    void acquired(QDBusPendingCallWatcher *call);

    const QString m_applicationClass;
    std::vector<std::unique_ptr<Resource>> m_resources;
    bool m_alwaysReply = false;
    bool m_requested = false;
    bool m_granted = false;
};

} // namespace ResourcePolicy

#endif
