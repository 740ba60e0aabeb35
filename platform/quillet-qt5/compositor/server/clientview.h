#ifndef CLIENTVIEW_H
#define CLIENTVIEW_H

#include <QImage>
#include <QtWaylandCompositor/QWaylandQuickItem>
#include <memory>

// The item that draws a client's surface. Shared-memory content is drawn from a copy taken when
// the client commits, under the library's access protocol, never from the client's memory on the
// render thread: a client that shrinks or truncates the file behind its pool then faults only
// that copy, and is disconnected, rather than the compositor. Other buffers are drawn as Qt
// draws them.
class ClientView : public QWaylandQuickItem
{
public:
    explicit ClientView(QWaylandSurface *surface);
    ~ClientView() override;

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    class Copier;

    void setCopy(const QImage &image);

    std::unique_ptr<Copier> m_copier;
    QImage m_copy;
    quint64 m_copyGeneration = 0;
    quint64 m_drawnGeneration = 0;
    // Whether the node passed back to us is ours rather than the base class's.
    bool m_ownNode = false;
};

#endif
