#ifndef QUILLETTESTING_H
#define QUILLETTESTING_H

#include "qwaylandsurface.h"

#include <QList>
#include <QVariantMap>

class QuilletCompositor;
class QuilletCompositorWindow;
class USBModeSelector;

// A surface whose client takes every interface operation it is sent and keeps their types.
class TestSurface : public QWaylandSurface
{
    Q_OBJECT

public:
    using QWaylandSurface::QWaylandSurface;

    bool sendInterfaceOp(QWaylandSurfaceOp &op) override;

    bool acceptsOps = true;
    QList<int> sentOpTypes;
    QList<int> sentOomScores;
};

// Drives the home framework from tests as clients, the display and usb_moded would. Only tests
// link this library.
class QuilletTesting
{
public:
    // The compositor of the process, created when there is none.
    static QuilletCompositor *compositor();

    struct WindowSpec
    {
        qint64 processId = 0;
        QString title;
        QString className;
        QVariantMap windowProperties; // e.g. "CATEGORY"
        QWaylandSurface *transientParent = nullptr;
        bool withSurface = true;
    };
    // Adds a window with a fresh id, as a client creating a surface would.
    static QuilletCompositorWindow *addWindow(const WindowSpec &description);
    static TestSurface *surfaceOf(QuilletCompositorWindow *window);
    static void setWindowProperty(QuilletCompositorWindow *window, const QString &name, const QVariant &value);
    static void setWindowTitle(QuilletCompositorWindow *window, const QString &title);
    static void removeWindow(QuilletCompositorWindow *window);

    static void setLockscreenVisible(bool visible);

    // Feeds the selector what usb_moded would report.
    static void reportUsbState(USBModeSelector *selector, const QString &state);
    static void reportUsbPreparingMode(USBModeSelector *selector, const QString &mode);

private:
    QuilletTesting() = delete;
};

#endif
