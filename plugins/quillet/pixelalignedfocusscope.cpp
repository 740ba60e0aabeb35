/*
 * Turns on Qt's focus scope flag for a pixel-aligned item.
 */
#include "pixelalignedfocusscope.h"

PixelAlignedFocusScope::PixelAlignedFocusScope(QQuickItem *parent)
    : PixelAlignedItem(parent)
{
    setFlag(ItemIsFocusScope);
}
