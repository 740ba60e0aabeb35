#ifndef WINDOWPROPERTIESTESTING_H
#define WINDOWPROPERTIESTESTING_H

#include <QString>
#include <QVariant>

#include <functional>

class QWindow;

// For tests only: WindowProperties::set() calls `sink` instead of the platform's native
// interface while one is installed. An empty function restores the platform.
namespace WindowPropertiesTesting {
using Sink = std::function<void(QWindow *window, const QString &name, const QVariant &value)>;
void setSink(Sink sink);
} // namespace WindowPropertiesTesting

#endif
