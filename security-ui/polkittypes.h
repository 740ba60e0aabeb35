#ifndef POLKITTYPES_H
#define POLKITTYPES_H

#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QVariantMap>
#include <QVector>

// A polkit identity, (sa{sv}): its kind ("unix-user", ...) and details ("uid", ...).
struct PolkitIdentity
{
    QString kind;
    QVariantMap details;
};

// One login session from the login manager's ListSessions, (susso).
struct LoginManagerSession
{
    QString id;
    uint uid = 0;
    QString userName;
    QString seatId;
    QDBusObjectPath path;
};

QDBusArgument &operator<<(QDBusArgument &argument, const PolkitIdentity &identity);
const QDBusArgument &operator>>(const QDBusArgument &argument, PolkitIdentity &identity);
QDBusArgument &operator<<(QDBusArgument &argument, const LoginManagerSession &session);
const QDBusArgument &operator>>(const QDBusArgument &argument, LoginManagerSession &session);

Q_DECLARE_METATYPE(PolkitIdentity)
Q_DECLARE_METATYPE(QVector<PolkitIdentity>)
Q_DECLARE_METATYPE(LoginManagerSession)
Q_DECLARE_METATYPE(QList<LoginManagerSession>)

// Registers the types with the meta-type and D-Bus type systems.
void registerPolkitTypes();

#endif
