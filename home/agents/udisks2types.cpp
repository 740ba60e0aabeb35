#include "udisks2types.h"

#include <QDBusMetaType>
#include <QMetaType>

namespace UDisks2 {

// Call this before D-Bus signals carrying a{sa{sv}} are connected to slots that take
// InterfacePropertyMap.
void registerTypes()
{
    qRegisterMetaType<InterfacePropertyMap>("UDisks2::InterfacePropertyMap");
    qDBusRegisterMetaType<InterfacePropertyMap>();
}

} // namespace UDisks2
