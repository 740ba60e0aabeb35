/*
 * Computes the pixel ratio once, in the constructor of the function-local singleton.
 */
#include "theme.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
const qreal DesignWidth = 540.0;
}

namespace Ferrin {

Theme *Theme::instance()
{
    static Theme theme;
    return &theme;
}

Theme::Theme()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize size = screen->size();
    // A 1080×2160 logical screen at device pixel ratio 1 gives 1080 / 540 = 2.0.
    const qreal shorterSide = qMin(size.width(), size.height()) * screen->devicePixelRatio();
    if (shorterSide > 0)
        m_pixelRatio = shorterSide / DesignWidth;
}

qreal Theme::pixelRatio() const
{
    return m_pixelRatio;
}

} // namespace Ferrin
