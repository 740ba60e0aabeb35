/*
 * Lets a real client's surface take a Close operation by asking the Wayland server to close the
 * window by its id. Every other operation returns false.
 */
#include "clientsurface.h"

#include "quilletwaylandserver.h"
#include "qwaylandsurfaceop.h"

ClientSurface::ClientSurface(QuilletWaylandServer *server, int windowId, QObject *parent)
    : QWaylandSurface(parent)
    , m_server(server)
    , m_windowId(windowId)
{
}

ClientSurface::~ClientSurface() = default;

bool ClientSurface::sendInterfaceOp(QWaylandSurfaceOp &op)
{
    // m_server is a guarded pointer, so once the server is deleted a close is refused.
    if (op.type() == QWaylandSurfaceOp::Close)
        return m_server && m_server->closeWindow(m_windowId);
    return false;
}
