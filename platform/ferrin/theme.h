#ifndef FERRIN_THEME_H
#define FERRIN_THEME_H

#include <QtGlobal>

namespace Ferrin {

// The UI toolkit's theme, reduced to what the shell's native code reads: the pixel ratio, i.e.
// how many device pixels the display has for one pixel of the toolkit's design size. The design
// size is a portrait display 540 pixels wide; the ratio is the primary screen's shorter side in
// device pixels divided by that, or 1 without a screen. It is read once, on first use.
class Theme
{
public:
    static Theme *instance();

    qreal pixelRatio() const;

private:
    Theme();

    qreal m_pixelRatio = 1.0;
};

} // namespace Ferrin

#endif
