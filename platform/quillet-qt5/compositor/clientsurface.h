#ifndef CLIENTSURFACE_H
#define CLIENTSURFACE_H

#include "qwaylandsurface.h"

#include <QPointer>

class QuilletWaylandServer;

// The surface of a real Wayland client's window. It passes the operations its client can take
// (closing) on to the Wayland server; the others are refused, so callers fall back to doing them
// themselves (the out-of-memory score is then written for the client's process directly).
class ClientSurface : public QWaylandSurface
{
    Q_OBJECT

public:
    ClientSurface(QuilletWaylandServer *server, int windowId, QObject *parent = nullptr);
    ~ClientSurface() override;

    bool sendInterfaceOp(QWaylandSurfaceOp &op) override;

private:
    QPointer<QuilletWaylandServer> m_server;
    const int m_windowId;
};

#endif
