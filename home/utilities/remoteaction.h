#ifndef REMOTEACTION_H
#define REMOTEACTION_H

#include <QObject>
#include <QVariantList>

// Calls a D-Bus method on the session bus that QML describes, without waiting for a reply.
class RemoteAction : public QObject
{
    Q_OBJECT

public:
    explicit RemoteAction(QObject *parent = nullptr);
    ~RemoteAction() override;

    Q_INVOKABLE void invoke(const QString &service, const QString &path, const QString &interface,
                            const QString &method, const QVariantList &arguments);
};

#endif
