/*
 * Sends a window property to the compositor, or to a test sink kept in a function-local static;
 * while a sink is set, it takes every call instead of the platform.
 */
#include "windowproperties.h"
#include "windowpropertiestesting.h"

#include <QGuiApplication>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

namespace {
WindowPropertiesTesting::Sink &testSink()
{
    static WindowPropertiesTesting::Sink sink;
    return sink;
}
} // namespace

void WindowProperties::set(QWindow *window, const QString &name, const QVariant &value)
{
    // A window without a platform window is skipped; nothing is queued for later.
    if (!window || !window->handle())
        return;
    if (testSink()) {
        testSink()(window, name, value);
        return;
    }
    if (QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface())
        native->setWindowProperty(window->handle(), name, value);
}

void WindowPropertiesTesting::setSink(Sink sink)
{
    testSink() = std::move(sink);
}
