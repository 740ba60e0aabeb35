#ifndef BLUETOOTHUIPATHS_H
#define BLUETOOTHUIPATHS_H

#include "quilletpaths.h"

#include <QString>

// The paths of the Bluetooth UI program; installed data follows the data directory
// (QUILLET_DATA_DIR at run time).
namespace BluetoothUiPaths {

inline QString qmlDirectory() { return Quillet::dataPath(QStringLiteral("quillet-bluetooth-ui/")); }
inline QString translationsDirectory() { return Quillet::translationsDirectory(); }

} // namespace BluetoothUiPaths

#endif
