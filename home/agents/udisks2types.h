#ifndef UDISKS2TYPES_H
#define UDISKS2TYPES_H

#include <QMap>
#include <QString>
#include <QVariantMap>

namespace UDisks2 {

// The interfaces of one UDisks2 object with their properties, D-Bus signature a{sa{sv}}.
typedef QMap<QString, QVariantMap> InterfacePropertyMap;

// Registers the type under its own name too, so that D-Bus signals reach slots declared with it.
void registerTypes();

} // namespace UDisks2

#endif
