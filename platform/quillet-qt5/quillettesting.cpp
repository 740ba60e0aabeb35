/*
 * Test helpers that stand in for Wayland clients, the lock screen and usb_moded: they create
 * windows with TestSurface surfaces, hand them to the process-wide compositor, change their
 * properties and feed state into the settings and the USB mode selector. Each window helper goes
 * through compositor(), so the first such call creates the compositor when none exists.
 */
#include "quillettesting.h"

#include "quilletcompositor.h"
#include "quilletcompositorwindow.h"
#include "quilletoomscoreop.h"
#include "quilletsettings.h"
#include "usbmodeselector.h"

#include <QCoreApplication>

// Records each accepted op's type and, for OOM score ops, also the score, so tests can check what
// the compositor sent; with acceptsOps false nothing is recorded and false is returned.
bool TestSurface::sendInterfaceOp(QWaylandSurfaceOp &op)
{
    if (!acceptsOps)
        return false;
    sentOpTypes.append(op.type());
    if (op.type() == QuilletOomScoreOp::Type)
        sentOomScores.append(static_cast<QuilletOomScoreOp &>(op).score());
    return true;
}

QuilletCompositor *QuilletTesting::compositor()
{
    if (QuilletCompositor *compositor = QuilletCompositor::instance())
        return compositor;
    return new QuilletCompositor(QCoreApplication::instance());
}

QuilletCompositorWindow *QuilletTesting::addWindow(const WindowSpec &description)
{
    // Shared by every call for the whole process, so ids start at 1 and are never reused, even
    // after a window is removed.
    static int lastId = 0;
    QuilletCompositor *compositor = QuilletTesting::compositor();
    TestSurface *surface = nullptr;
    if (description.withSurface) {
        surface = new TestSurface(compositor);
        surface->setClassName(description.className);
        surface->setTitle(description.title);
        surface->setTransientParent(description.transientParent);
        for (auto it = description.windowProperties.cbegin(); it != description.windowProperties.cend(); ++it)
            surface->setWindowProperty(it.key(), it.value());
    }
    auto *window = new QuilletCompositorWindow(++lastId, description.processId, surface);
    // The surface's parent is the compositor, so it would outlive its window; this deletes it once
    // the window is destroyed.
    if (surface)
        QObject::connect(window, &QObject::destroyed, surface, &QObject::deleteLater);
    compositor->addWindow(window);
    return window;
}

TestSurface *QuilletTesting::surfaceOf(QuilletCompositorWindow *window)
{
    // Null for a window added with withSurface false.
    return qobject_cast<TestSurface *>(window->surface());
}

void QuilletTesting::setWindowProperty(QuilletCompositorWindow *window, const QString &name, const QVariant &value)
{
    if (QWaylandSurface *surface = window->surface())
        surface->setWindowProperty(name, value);
}

void QuilletTesting::setWindowTitle(QuilletCompositorWindow *window, const QString &title)
{
    if (QWaylandSurface *surface = window->surface())
        surface->setTitle(title);
}

void QuilletTesting::removeWindow(QuilletCompositorWindow *window)
{
    compositor()->removeWindow(window->windowId());
}

void QuilletTesting::setLockscreenVisible(bool visible)
{
    QuilletSettings::instance()->setLockscreenVisible(visible);
}

void QuilletTesting::reportUsbState(USBModeSelector *selector, const QString &state)
{
    selector->handleState(state);
}

void QuilletTesting::reportUsbPreparingMode(USBModeSelector *selector, const QString &mode)
{
    selector->setPreparingMode(mode);
}
