#include "clientview.h"

#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QtWaylandCompositor/QWaylandBufferRef>
#include <QtWaylandCompositor/QWaylandView>
#include <cstring>
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

namespace {

// A copy of the client's shared-memory buffer, or a null image when it is not one the compositor
// draws. The copy is made between begin and end of access: if the client's file ends before the
// buffer does, the library maps blank memory in place of the missing pages for the rest of the
// copy and sends the client an error, which disconnects it.
QImage copyOfSharedMemory(const QWaylandBufferRef &buffer)
{
    wl_resource *resource = buffer.wl_buffer();
    wl_shm_buffer *shm = resource ? wl_shm_buffer_get(resource) : nullptr;
    if (!shm)
        return QImage();
    QImage::Format format;
    switch (wl_shm_buffer_get_format(shm)) {
    case WL_SHM_FORMAT_ARGB8888:
        format = QImage::Format_ARGB32_Premultiplied;
        break;
    case WL_SHM_FORMAT_XRGB8888:
        format = QImage::Format_RGB32;
        break;
    default:
        return QImage();
    }
    const int width = wl_shm_buffer_get_width(shm);
    const int height = wl_shm_buffer_get_height(shm);
    const int stride = wl_shm_buffer_get_stride(shm);
    const qsizetype rowBytes = qsizetype(width) * 4;
    // The library checks the buffer against its pool with a stride of one byte a pixel; rows of
    // four bytes a pixel must fit as well.
    if (width <= 0 || height <= 0 || stride < rowBytes) {
        wl_resource_post_error(resource, WL_SHM_ERROR_INVALID_STRIDE, "stride shorter than a row");
        return QImage();
    }
    QImage copy(width, height, format);
    if (copy.isNull())
        return QImage();
    wl_shm_buffer_begin_access(shm);
    const auto *data = static_cast<const uchar *>(wl_shm_buffer_get_data(shm));
    for (int y = 0; y < height; ++y)
        std::memcpy(copy.scanLine(y), data + qsizetype(y) * stride, size_t(rowBytes));
    wl_shm_buffer_end_access(shm);
    return copy;
}

} // namespace

// A second view of the surface that sees each buffer as it is committed, on the main thread, and
// copies shared-memory content at once. It keeps no buffer.
class ClientView::Copier : public QWaylandView
{
public:
    explicit Copier(ClientView *item)
        : m_item(item)
    {
    }

    void bufferCommitted(const QWaylandBufferRef &buffer, const QRegion &) override
    {
        m_item->setCopy(buffer.isSharedMemory() ? copyOfSharedMemory(buffer) : QImage());
    }

private:
    ClientView *m_item;
};

ClientView::ClientView(QWaylandSurface *surface)
    : m_copier(std::make_unique<Copier>(this))
{
    // The copier first, so that it has a copy whenever the item has a buffer to draw.
    m_copier->setSurface(surface);
    setSurface(surface);
    // The surface's output sends frame callbacks through its primary view: this one, not the
    // copier or other views that hold the surface.
    setPrimary();
}

ClientView::~ClientView()
{
    m_copier->setSurface(nullptr);
}

void ClientView::setCopy(const QImage &image)
{
    m_copy = image;
    ++m_copyGeneration;
    update();
}

QSGNode *ClientView::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    // Runs on the render thread while the main thread waits: the copy is not changing.
    if (!view()->currentBuffer().isSharedMemory()) {
        if (m_ownNode) {
            delete oldNode;
            oldNode = nullptr;
            m_ownNode = false;
        }
        return QWaylandQuickItem::updatePaintNode(oldNode, data);
    }
    if (!m_ownNode) {
        delete oldNode;
        oldNode = nullptr;
    }
    if (m_copy.isNull() || !window()) {
        delete oldNode;
        m_ownNode = false;
        return nullptr;
    }
    auto *node = static_cast<QSGSimpleTextureNode *>(oldNode);
    if (!node) {
        node = new QSGSimpleTextureNode;
        node->setOwnsTexture(true);
        m_drawnGeneration = m_copyGeneration - 1;
    }
    m_ownNode = true;
    if (m_drawnGeneration != m_copyGeneration) {
        node->setTexture(window()->createTextureFromImage(m_copy));
        m_drawnGeneration = m_copyGeneration;
    }
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    node->setRect(QRectF(0, 0, width(), height()));
    return node;
}
