/*
 * Builds a one-off MRemoteAction from the five values QML passes and triggers it at once; the
 * action object is destroyed when invoke returns.
 */
#include "remoteaction.h"

#include "mremoteaction.h"

RemoteAction::RemoteAction(QObject *parent)
    : QObject(parent)
{
}

RemoteAction::~RemoteAction() = default;

void RemoteAction::invoke(const QString &service, const QString &path, const QString &interface,
                          const QString &method, const QVariantList &arguments)
{
    MRemoteAction action(service, path, interface, method, arguments);
    action.trigger();
}
