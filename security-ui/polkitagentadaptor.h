/*
 * Declares the adaptor that puts polkit's authentication-agent interface on a PolkitAgent; Qt
 * D-Bus exports its public slots as that interface's methods.
 */
#ifndef POLKITAGENTADAPTOR_H
#define POLKITAGENTADAPTOR_H

#include "polkittypes.h"

#include <QDBusAbstractAdaptor>
#include <QMap>

class PolkitAgent;

// polkit's authentication-agent interface on the polkit agent's object.
class PolkitAgentAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PolicyKit1.AuthenticationAgent")
public:
    explicit PolkitAgentAdaptor(PolkitAgent *agent);

public slots:
    // actionId and icon are accepted so the slot matches polkit's call signature, but they are
    // unused.
    void BeginAuthentication(const QString &actionId, const QString &message, const QString &icon,
                             const QMap<QString, QString> &details, const QString &cookie,
                             const QVector<PolkitIdentity> &identities);
    void CancelAuthentication(const QString &cookie);

private:
    PolkitAgent *m_agent;
};

#endif
