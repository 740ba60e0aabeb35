/*
 * Holds an operation's type code, fixed at construction and read back unchanged.
 */
#include "qwaylandsurfaceop.h"

QWaylandSurfaceOp::QWaylandSurfaceOp(int type)
    : m_type(type)
{
}

QWaylandSurfaceOp::~QWaylandSurfaceOp() = default;

int QWaylandSurfaceOp::type() const
{
    return m_type;
}
