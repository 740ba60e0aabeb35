/*
 * Keeps the client windows in a map by id, plus a list of ids in arrival order. The Wayland server
 * it starts fills them: windowMapped builds a ClientSurface and a QuilletCompositorWindow, and
 * windowUnmapped removes and deletes the window. Title, app id and property changes from the
 * server are written to the window's surface, which in turn notifies the window. The latest
 * instance is published through a guarded static pointer. MCE's display-off status and clients'
 * requests to open a URL become signals for the shell.
 */
#include "quilletcompositor.h"

#include "quilletcompositorwindow.h"
#include "qwaylandsurface.h"
#include "qwaylandsurfaceop.h"
#include "clientsurface.h"
#include "quilletwaylandserver.h"

#include <contentaction.h>

#include <QDBusConnection>
#include <QLoggingCategory>
#include <QPointer>

namespace {
Q_LOGGING_CATEGORY(lcCompositor, "org.velmoraos.quillet.compositor", QtWarningMsg)
QPointer<QuilletCompositor> s_compositor;
} // namespace

QuilletCompositor::QuilletCompositor(QObject *parent)
    : QObject(parent)
{
    // The earlier compositor is only warned about. It stays alive, but instance() returns the new
    // one from now on.
    if (s_compositor)
        qCWarning(lcCompositor) << "A second compositor replaces the first one";
    // The guarded pointer turns null when this compositor is destroyed, so instance() does not
    // return a deleted object.
    s_compositor = this;
    // Only MCE, the owner of its name, reports the display state.
    QDBusConnection::systemBus().connect(QStringLiteral("com.nokia.mce"), QStringLiteral("/com/nokia/mce/signal"),
                                         QStringLiteral("com.nokia.mce.signal"), QStringLiteral("display_status_ind"),
                                         this, SLOT(handleDisplayStatus(QString)));
}

QuilletCompositor::~QuilletCompositor()
{
    // The server goes first, so no client reports reach a half-destroyed compositor.
    delete m_server;
    m_server = nullptr;
    // The compositor owns its windows. Deleting each one also schedules deleteLater for its
    // surface through the connection made when it was mapped.
    qDeleteAll(m_windows);
}

QuilletCompositor *QuilletCompositor::instance()
{
    return s_compositor;
}

QuilletCompositorWindow *QuilletCompositor::windowForId(int id) const
{
    return m_windows.value(id);
}

QList<int> QuilletCompositor::windowIds() const
{
    return m_order;
}

bool QuilletCompositor::startServer(QQuickWindow *window)
{
    // A second call keeps the running server and ignores the new window.
    if (m_server)
        return true;
    m_server = new QuilletWaylandServer(this);
    // On failure the server is discarded, so a later call can try again.
    if (!m_server->start(window)) {
        delete m_server;
        m_server = nullptr;
        return false;
    }
    // Processes started from now on are clients (the server has put its socket's name into
    // WAYLAND_DISPLAY beside the platform the start-up set): GTK's too, and Qt's on wl_shell
    // surfaces, the only ones on which Qt sends window properties (cover actions, the category).
    qputenv("QT_WAYLAND_SHELL_INTEGRATION", "wl-shell");
    qputenv("GDK_BACKEND", "wayland");
    connect(m_server, &QuilletWaylandServer::windowMapped, this, &QuilletCompositor::handleClientWindowMapped);
    connect(m_server, &QuilletWaylandServer::windowUnmapped, this, &QuilletCompositor::removeWindow);
    connect(m_server, &QuilletWaylandServer::titleChanged, this, [this](int id, const QString &title) {
        // Skipped when the window is unknown or its surface is already gone.
        if (QuilletCompositorWindow *window = m_windows.value(id); window && window->surface())
            window->surface()->setTitle(title);
    });
    connect(m_server, &QuilletWaylandServer::appIdChanged, this, [this](int id, const QString &appId) {
        if (QuilletCompositorWindow *window = m_windows.value(id); window && window->surface())
            window->surface()->setClassName(appId);
    });
    connect(m_server, &QuilletWaylandServer::windowPropertyChanged, this, &QuilletCompositor::handleClientWindowProperty);
    // The requesting process's id is dropped; only the URL is handled.
    connect(m_server, &QuilletWaylandServer::openUrlRequested, this,
            [this](qint64, const QUrl &url) { handleClientOpenUrl(url); });
    return true;
}

QByteArray QuilletCompositor::socketName() const
{
    return m_server ? m_server->socketName() : QByteArray();
}

bool QuilletCompositor::closeWindow(int id)
{
    QuilletCompositorWindow *window = m_windows.value(id);
    // False for an unknown id or for a window whose surface has been destroyed.
    if (!window || !window->surface())
        return false;
    QWaylandSurfaceOp close(QWaylandSurfaceOp::Close);
    // On a ClientSurface the Close goes back to the server with the window's id. A plain surface
    // refuses it and returns false.
    return window->surface()->sendInterfaceOp(close);
}

bool QuilletCompositor::focusWindow(int id)
{
    // Short-circuits, so the server is asked only for ids the compositor knows.
    return m_server && m_windows.contains(id) && m_server->focusWindow(id);
}

void QuilletCompositor::raiseWindow(int id)
{
    if (m_server)
        m_server->raiseWindow(id);
}

void QuilletCompositor::lowerWindow(int id)
{
    if (m_server)
        m_server->lowerWindow(id);
}

bool QuilletCompositor::activateWindow(int id)
{
    QuilletCompositorWindow *window = m_windows.value(id);
    if (!window)
        return false;
    // The window is raised, then announced to the shell, then focused. The focus result is not
    // used, so the call returns true even if focusing fails.
    raiseWindow(id);
    emit windowActivated(window);
    focusWindow(id);
    return true;
}

void QuilletCompositor::handleClientWindowMapped(int id, qint64 processId, const QString &title, const QString &appId,
                                                 int transientParentId, const QVariantMap &properties)
{
    // A second mapping of the same id is ignored and the first window is kept.
    if (m_windows.contains(id))
        return;
    // The surface is parented to the compositor and also freed once its window is destroyed (see
    // the destroyed connection below).
    auto *surface = new ClientSurface(m_server, id, this);
    surface->setTitle(title);
    surface->setClassName(appId);
    for (auto property = properties.cbegin(); property != properties.cend(); ++property)
        surface->setWindowProperty(property.key(), property.value());
    // An id with no window here leaves the surface without a transient parent.
    if (QuilletCompositorWindow *parent = m_windows.value(transientParentId))
        surface->setTransientParent(parent->surface());
    auto *window = new QuilletCompositorWindow(id, processId, surface);
    connect(window, &QObject::destroyed, surface, &QObject::deleteLater);
    // Sends the server the window's cover rate while the cover is shown, and 0 otherwise. For
    // example, a visible cover at the default 5 sends 5, and hiding it sends 0.
    const auto followCover = [this, id, window] {
        if (m_server)
            m_server->setCoverFrameRate(id, window->coverVisible() ? window->coverFrameRate() : 0);
    };
    connect(window, &QuilletCompositorWindow::coverVisibleChanged, this, followCover);
    connect(window, &QuilletCompositorWindow::coverFrameRateChanged, this, followCover);
    // The server attaches the view before windowAdded is emitted.
    m_server->attachView(id, window);
    addWindow(window);
}

void QuilletCompositor::handleClientWindowProperty(int id, const QString &name, const QVariant &value)
{
    QuilletCompositorWindow *window = m_windows.value(id);
    if (window && window->surface())
        window->surface()->setWindowProperty(name, value);
}

void QuilletCompositor::handleClientOpenUrl(const QUrl &url)
{
    const QList<ContentAction::Action> actions = ContentAction::Action::actionsForUrl(url);
    // The first action found becomes the default. When there is none, a default-constructed Action
    // is sent with an empty list.
    emit openUrlRequested(url, actions.isEmpty() ? ContentAction::Action() : actions.first(), actions);
}

void QuilletCompositor::addWindow(QuilletCompositorWindow *window)
{
    // A null window or an id already present is ignored, and the map keeps its existing entry.
    if (!window || m_windows.contains(window->windowId()))
        return;
    m_windows.insert(window->windowId(), window);
    m_order.append(window->windowId());
    emit windowAdded(window);
}

void QuilletCompositor::removeWindow(int id)
{
    QuilletCompositorWindow *window = m_windows.value(id);
    if (!window)
        return;
    // windowRemoved is emitted while the window is still in the map and alive, so listeners can
    // still use it.
    emit windowRemoved(window);
    m_windows.remove(id);
    m_order.removeOne(id);
    delete window;
}

void QuilletCompositor::showUnlockScreen()
{
    emit unlockScreenRequested();
}

void QuilletCompositor::handleDisplayStatus(const QString &status)
{
    // Any status other than "off" is ignored.
    if (status == QLatin1String("off"))
        emit displayOff();
}
