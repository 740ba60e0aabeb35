#ifndef GVARIANTCONVERSION_H
#define GVARIANTCONVERSION_H

#include <QVariant>

typedef struct _GVariant GVariant;

namespace MLite {

// Converts a stored GVariant to the QVariant a caller expects: b -> bool, integers -> int
// (64-bit ones -> qlonglong), d -> double, s -> QString, as -> QStringList, a{sv} -> QVariantMap,
// other arrays -> QVariantList. Null or unsupported values give an invalid QVariant.
QVariant toQVariant(GVariant *value);

// The reverse, returning a floating reference (or nullptr for what cannot be stored). A list
// of maps becomes aa{sv}, a list of strings as, any other list av.
GVariant *toGVariant(const QVariant &value);

} // namespace MLite

#endif
