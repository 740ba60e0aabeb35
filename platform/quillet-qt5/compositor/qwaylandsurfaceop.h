#ifndef QWAYLANDSURFACEOP_H
#define QWAYLANDSURFACEOP_H

// An operation the compositor asks of a client surface through a surface extension; the surface
// tells whether its client took it (QWaylandSurface::sendInterfaceOp).
class QWaylandSurfaceOp
{
public:
    enum Type { Close, SetVisibility, Resize, Ping, UserType = 1000 };

    explicit QWaylandSurfaceOp(int type);
    virtual ~QWaylandSurfaceOp();

    int type() const;

private:
    int m_type;
};

#endif
