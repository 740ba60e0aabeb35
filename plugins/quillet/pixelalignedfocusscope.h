#ifndef PIXELALIGNEDFOCUSSCOPE_H
#define PIXELALIGNEDFOCUSSCOPE_H

#include "pixelaligneditem.h"

// A pixel-aligned item that is also a focus scope.
class PixelAlignedFocusScope : public PixelAlignedItem
{
    Q_OBJECT

public:
    explicit PixelAlignedFocusScope(QQuickItem *parent = nullptr);
};

#endif
