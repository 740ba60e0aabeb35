/*
 * Presents one client surface as a scene item whose window id and process id are fixed when it is
 * built. Title, category and dialog background are read live from the surface. Their change
 * signals are relayed from the surface's title and window-property signals. Cover visibility and
 * cover rate are state the shell sets; the compositor follows their signals to tell the server.
 * Without a surface the derived values are empty or false.
 */
#include "quilletcompositorwindow.h"

#include "qwaylandsurface.h"

#include <QCoreApplication>
#include <cmath>

namespace {
const QLatin1String CategoryProperty("CATEGORY");
const QLatin1String DialogBackgroundProperty("USE_DIALOG_BACKGROUND");
} // namespace

QuilletCompositorWindow::QuilletCompositorWindow(int windowId, qint64 processId, QWaylandSurface *surface,
                                                 QQuickItem *parent)
    : QWaylandSurfaceItem(surface, parent)
    , m_windowId(windowId)
    , m_processId(processId)
{
    // With a null surface nothing is relayed, and the getters return their defaults.
    if (surface) {
        connect(surface, &QWaylandSurface::titleChanged, this, &QuilletCompositorWindow::titleChanged);
        // Only the two honoured property names produce signals; any other name is ignored in
        // handleWindowProperty.
        connect(surface, &QWaylandSurface::windowPropertyChanged, this, &QuilletCompositorWindow::handleWindowProperty);
    }
}

QuilletCompositorWindow::~QuilletCompositorWindow() = default;

int QuilletCompositorWindow::windowId() const
{
    return m_windowId;
}

qint64 QuilletCompositorWindow::processId() const
{
    return m_processId;
}

QString QuilletCompositorWindow::title() const
{
    return surface() ? surface()->title() : QString();
}

QString QuilletCompositorWindow::category() const
{
    return surface() ? surface()->windowProperties().value(CategoryProperty).toString() : QString();
}

bool QuilletCompositorWindow::useDialogBackground() const
{
    return surface() && surface()->windowProperties().value(DialogBackgroundProperty).toBool();
}

bool QuilletCompositorWindow::isOwnWindow() const
{
    // Compares the window's process id with the id of the running home process.
    return m_processId == QCoreApplication::applicationPid();
}

bool QuilletCompositorWindow::coverVisible() const
{
    return m_coverVisible;
}

void QuilletCompositorWindow::setCoverVisible(bool visible)
{
    if (m_coverVisible == visible)
        return;
    m_coverVisible = visible;
    emit coverVisibleChanged();
}

qreal QuilletCompositorWindow::coverFrameRate() const
{
    return m_coverFrameRate;
}

void QuilletCompositorWindow::setCoverFrameRate(qreal framesPerSecond)
{
    // NaN would pass through the bound's comparisons, so it is mapped to 0 explicitly. Otherwise
    // the rate is clamped: 90 becomes 60 and -3 becomes 0.
    const qreal rate = std::isnan(framesPerSecond) ? 0 : qBound<qreal>(0, framesPerSecond, MaximumCoverFrameRate);
    // Both values are offset by 1 because qFuzzyCompare cannot match values at zero. For example,
    // 0 against 0 is compared as 1 against 1, which counts as equal.
    if (qFuzzyCompare(m_coverFrameRate + 1, rate + 1))
        return;
    m_coverFrameRate = rate;
    emit coverFrameRateChanged();
}

void QuilletCompositorWindow::handleWindowProperty(const QString &name)
{
    if (name == CategoryProperty)
        emit categoryChanged();
    else if (name == DialogBackgroundProperty)
        emit useDialogBackgroundChanged();
}
