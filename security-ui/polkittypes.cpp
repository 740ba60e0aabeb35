/*
 * Marshals polkit identities and login manager session records to and from D-Bus structures.
 * registerPolkitTypes must run before these types are sent or received, and the PolkitAgent
 * constructor calls it first.
 */
#include "polkittypes.h"

#include <QDBusMetaType>

QDBusArgument &operator<<(QDBusArgument &argument, const PolkitIdentity &identity)
{
    argument.beginStructure();
    argument << identity.kind << identity.details;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PolkitIdentity &identity)
{
    argument.beginStructure();
    argument >> identity.kind >> identity.details;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const LoginManagerSession &session)
{
    argument.beginStructure();
    // The field order is the wire order; reordering it would misread ListSessions replies.
    argument << session.id << session.uid << session.userName << session.seatId << session.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, LoginManagerSession &session)
{
    argument.beginStructure();
    argument >> session.id >> session.uid >> session.userName >> session.seatId >> session.path;
    argument.endStructure();
    return argument;
}

// Registers the container types too, since replies carry lists of these structures.
void registerPolkitTypes()
{
    qDBusRegisterMetaType<QMap<QString, QString>>();
    qDBusRegisterMetaType<PolkitIdentity>();
    qDBusRegisterMetaType<QVector<PolkitIdentity>>();
    qDBusRegisterMetaType<LoginManagerSession>();
    qDBusRegisterMetaType<QList<LoginManagerSession>>();
}
