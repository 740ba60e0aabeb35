#include "quilletwaylandserver.h"


#include "surface-extension-server-protocol.h"

#include <variantimagereader.h>

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtWaylandCompositor/QWaylandClient>
#include <QtWaylandCompositor/QWaylandQtWindowManager>
#include <QtWaylandCompositor/QWaylandQuickCompositor>
#include <QtWaylandCompositor/QWaylandQuickItem>
#include <QtWaylandCompositor/QWaylandQuickOutput>
#include <QtWaylandCompositor/QWaylandSeat>
#include <QtWaylandCompositor/QWaylandSurface>
#include <QtWaylandCompositor/QWaylandTextInputManager>
#include <QtWaylandCompositor/QWaylandView>
#include <QtWaylandCompositor/QWaylandWlShell>
#include <QtWaylandCompositor/QWaylandXdgShell>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcServer, "org.velmoraos.quillet.compositor", QtWarningMsg)
constexpr int FrameIntervalMs = 16;
constexpr int MaxSocketNumber = 32;

// Whether nobody holds the socket name: the library that opens sockets keeps a lock file
// beside each one for as long as it serves it.
bool socketNameIsFree(const QByteArray &runtimeDirectory, const QByteArray &name)
{
    if (name.isEmpty() || name.contains('/') || name.size() > 64)
        return false;
    const QByteArray lockPath = runtimeDirectory + '/' + name + ".lock";
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
    if (fd < 0)
        return false;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}
} // namespace

struct QuilletWaylandServer::Private
{
    struct Window
    {
        QPointer<QWaylandSurface> surface;
        QPointer<QWaylandXdgToplevel> toplevel;
        QPointer<QWaylandWlShellSurface> wlShellSurface;
        QPointer<QWaylandClient> client;
        QPointer<QWaylandQuickItem> view;
        QPointer<QWaylandSurface> transientParent; // as a wl_shell client says
        bool mapped = false;
    };

    // What an extended-surface resource refers to.
    struct Extended
    {
        Private *server;
        QPointer<QWaylandSurface> surface;
    };

    explicit Private(QuilletWaylandServer *q)
        : q(q)
    {
    }

    QString bounded(const QString &text) const { return text.left(limits.textLength); }
    QSize screenSize() const { return output && output->window() ? output->window()->size() : QSize(); }
    int idForSurface(QWaylandSurface *surface) const;
    void addWindow(QWaylandSurface *surface, QWaylandXdgToplevel *toplevel, QWaylandWlShellSurface *wlShellSurface);
    void map(int id);
    void unmap(int id);
    void setTransientParent(int id, QWaylandSurface *parent);
    void removeWindow(int id);
    void setProperty(QWaylandSurface *surface, const QString &name, const QVariant &value);
    // Stacks the item holding the window's view above or below all its siblings.
    void restack(int id, bool toTop);
    void startFrameTimer();
    void sendPendingFrames();
    void flush();
    void createSurfaceExtension();

    static void bindExtension(wl_client *client, void *data, uint32_t version, uint32_t id);
    static void getExtendedSurface(wl_client *client, wl_resource *resource, uint32_t id, wl_resource *surface);
    static void updateGenericProperty(wl_client *client, wl_resource *resource, const char *name, wl_array *value);
    static void ignoreInt(wl_client *, wl_resource *, int32_t) {}
    static void ignore(wl_client *, wl_resource *) {}
    static void destroyExtended(wl_resource *resource);

    QuilletWaylandServer *q;
    Limits limits;
    QWaylandQuickCompositor *compositor = nullptr;
    QWaylandQuickOutput *output = nullptr;
    QHash<int, Window> windows;
    QHash<QWaylandSurface *, QVariantMap> properties;
    QHash<wl_client *, int> extendedSurfaces;
    // The latest extended-surface resource of each surface, to send its close event.
    QHash<QWaylandSurface *, wl_resource *> extendedResources;
    QSet<QWaylandClient *> closing;
    // Each client's open-URL requests in its current period: when it began, and how many.
    struct UrlAllowance
    {
        QElapsedTimer period;
        int used = 0;
    };
    QHash<QWaylandClient *, UrlAllowance> urlAllowances;
    bool allowUrlRequest(QWaylandClient *client);
    QTimer frameTimer;
    int lastId = 0;
};

int QuilletWaylandServer::Private::idForSurface(QWaylandSurface *surface) const
{
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        if (it->surface == surface)
            return it.key();
    }
    return 0;
}

void QuilletWaylandServer::Private::addWindow(QWaylandSurface *surface, QWaylandXdgToplevel *toplevel,
                                              QWaylandWlShellSurface *wlShellSurface)
{
    if (!surface || idForSurface(surface))
        return;
    QWaylandClient *client = surface->client();
    int ofClient = 0;
    for (const Window &window : qAsConst(windows))
        ofClient += window.client == client ? 1 : 0;
    if (ofClient >= limits.windowsPerClient || windows.size() >= limits.windows) {
        if (client && !closing.contains(client)) {
            qCWarning(lcServer) << "Disconnecting client" << client->processId() << "for opening too many windows";
            // Not while the library is still dispatching this client's request.
            closing.insert(client);
            QTimer::singleShot(0, client, [this, client] {
                closing.remove(client);
                client->close();
            });
        }
        return;
    }

    const int id = ++lastId;
    Window &window = windows[id];
    window.surface = surface;
    window.toplevel = toplevel;
    window.wlShellSurface = wlShellSurface;
    window.client = client;

    QObject::connect(surface, &QWaylandSurface::hasContentChanged, q, [this, id] {
        const auto it = windows.constFind(id);
        if (it == windows.cend() || !it->surface)
            return;
        if (it->surface->hasContent())
            map(id);
        else
            unmap(id);
    });
    QObject::connect(surface, &QWaylandSurface::surfaceDestroyed, q, [this, id] { removeWindow(id); });
    QObject::connect(surface, &QObject::destroyed, q, [this, id] { removeWindow(id); });
    QObject *shellSurface = toplevel ? static_cast<QObject *>(toplevel) : static_cast<QObject *>(wlShellSurface);
    QObject::connect(shellSurface, &QObject::destroyed, q, [this, id] { removeWindow(id); });
    if (toplevel) {
        QObject::connect(toplevel, &QWaylandXdgToplevel::titleChanged, q, [this, id, toplevel] {
            if (windows.value(id).mapped)
                emit q->titleChanged(id, bounded(toplevel->title()));
        });
        QObject::connect(toplevel, &QWaylandXdgToplevel::appIdChanged, q, [this, id, toplevel] {
            if (windows.value(id).mapped)
                emit q->appIdChanged(id, bounded(toplevel->appId()));
        });
        // Application windows fill the screen.
        toplevel->sendFullscreen(screenSize());
    } else {
        const auto fill = [this, wlShellSurface] { wlShellSurface->sendConfigure(screenSize(), QWaylandWlShellSurface::NoneEdge); };
        QObject::connect(wlShellSurface, &QWaylandWlShellSurface::setDefaultToplevel, q, fill);
        QObject::connect(wlShellSurface, &QWaylandWlShellSurface::setMaximized, q, fill);
        QObject::connect(wlShellSurface, &QWaylandWlShellSurface::setFullScreen, q, fill);
        QObject::connect(wlShellSurface, &QWaylandWlShellSurface::titleChanged, q, [this, id, wlShellSurface] {
            if (windows.value(id).mapped)
                emit q->titleChanged(id, bounded(wlShellSurface->title()));
        });
        QObject::connect(wlShellSurface, &QWaylandWlShellSurface::classNameChanged, q, [this, id, wlShellSurface] {
            if (windows.value(id).mapped)
                emit q->appIdChanged(id, bounded(wlShellSurface->className()));
        });
        QObject::connect(wlShellSurface, &QWaylandWlShellSurface::setTransient, q,
                         [this, id](QWaylandSurface *parent) { setTransientParent(id, parent); });
        QObject::connect(wlShellSurface, &QWaylandWlShellSurface::setPopup, q,
                         [this, id](QWaylandSeat *, QWaylandSurface *parent) { setTransientParent(id, parent); });
    }
    if (surface->hasContent())
        map(id);
}

void QuilletWaylandServer::Private::map(int id)
{
    auto it = windows.find(id);
    if (it == windows.end() || it->mapped || !it->surface)
        return;
    it->mapped = true;
    const qint64 pid = it->client ? it->client->processId() : 0;
    QString title;
    QString appId;
    QWaylandSurface *parent = it->transientParent;
    if (it->toplevel) {
        title = it->toplevel->title();
        appId = it->toplevel->appId();
        if (QWaylandXdgToplevel *parentToplevel = it->toplevel->parentToplevel())
            parent = parentToplevel->xdgSurface() ? parentToplevel->xdgSurface()->surface() : nullptr;
    } else if (it->wlShellSurface) {
        title = it->wlShellSurface->title();
        appId = it->wlShellSurface->className();
    }
    const QVariantMap pending = properties.value(it->surface);
    const int parentWindow = parent && parent != it->surface ? idForSurface(parent) : 0;
    const int parentId = parentWindow && windows.value(parentWindow).mapped ? parentWindow : 0;
    emit q->windowMapped(id, pid, bounded(title), bounded(appId), parentId);
    for (auto property = pending.cbegin(); property != pending.cend(); ++property)
        emit q->windowPropertyChanged(id, property.key(), property.value());
    startFrameTimer();
}

void QuilletWaylandServer::Private::startFrameTimer()
{
    if (!frameTimer.isActive())
        frameTimer.start();
}

void QuilletWaylandServer::Private::unmap(int id)
{
    const auto it = windows.find(id);
    if (it == windows.end() || !it->mapped)
        return;
    it->mapped = false;
    delete it->view;
    emit q->windowUnmapped(id);
    startFrameTimer();
}

void QuilletWaylandServer::Private::setTransientParent(int id, QWaylandSurface *parent)
{
    const auto it = windows.find(id);
    // Only before the window is reported: a window does not change its kind once shown.
    if (it != windows.end() && !it->mapped)
        it->transientParent = parent;
}

void QuilletWaylandServer::Private::removeWindow(int id)
{
    const auto it = windows.find(id);
    if (it == windows.end())
        return;
    const Window window = *it;
    windows.erase(it);
    delete window.view;
    if (window.mapped)
        emit q->windowUnmapped(id);
}

void QuilletWaylandServer::Private::setProperty(QWaylandSurface *surface, const QString &name, const QVariant &value)
{
    QVariantMap &map = properties[surface];
    if (!map.contains(name) && map.size() >= limits.propertiesPerWindow) {
        qCWarning(lcServer) << "Ignoring window property" << name << ": too many properties";
        return;
    }
    if (map.value(name) == value && map.contains(name) == value.isValid())
        return;
    if (value.isValid())
        map.insert(name, value);
    else
        map.remove(name);
    const int id = idForSurface(surface);
    if (id && windows.value(id).mapped)
        emit q->windowPropertyChanged(id, name, value);
}

bool QuilletWaylandServer::Private::allowUrlRequest(QWaylandClient *client)
{
    if (!urlAllowances.contains(client))
        QObject::connect(client, &QObject::destroyed, q, [this, client] { urlAllowances.remove(client); });
    UrlAllowance &allowance = urlAllowances[client];
    if (!allowance.period.isValid() || allowance.period.hasExpired(limits.urlRequestPeriodMs)) {
        allowance.period.start();
        allowance.used = 0;
    }
    if (allowance.used >= limits.urlRequests) {
        qCWarning(lcServer) << "Dropping an open-URL request of client" << client->processId() << ": too many";
        return false;
    }
    ++allowance.used;
    return true;
}

void QuilletWaylandServer::Private::restack(int id, bool toTop)
{
    const Window window = windows.value(id);
    QQuickItem *item = window.view ? window.view->parentItem() : nullptr;
    QQuickItem *parent = item ? item->parentItem() : nullptr;
    if (!parent)
        return;
    const QList<QQuickItem *> siblings = parent->childItems();
    QQuickItem *end = toTop ? siblings.last() : siblings.first();
    if (end == item)
        return;
    if (toTop)
        item->stackAfter(end);
    else
        item->stackBefore(end);
}

void QuilletWaylandServer::Private::sendPendingFrames()
{
    // Surfaces that no shown view draws still get their frame callbacks, so clients keep going;
    // their views move on to the latest buffer, so the client gets the earlier ones back to draw
    // into rather than running out of them.
    // The timer stops once every window is drawn by a shown view, whose scene sends the callbacks;
    // a view that stops being shown starts it again.
    bool sent = false;
    for (const Window &window : qAsConst(windows)) {
        if (!window.surface || (window.view && window.view->window() && window.view->isVisible()))
            continue;
        if (window.view)
            window.view->view()->advance();
        window.surface->frameStarted();
        window.surface->sendFrameCallbacks();
        sent = true;
    }
    if (!sent)
        frameTimer.stop();
    flush();
}

void QuilletWaylandServer::Private::flush()
{
    // Events sent outside the dispatch of a client's requests would otherwise wait until the
    // event loop next blocks.
    if (compositor)
        wl_display_flush_clients(compositor->display());
}

void QuilletWaylandServer::Private::createSurfaceExtension()
{
    wl_global_create(compositor->display(), &qt_surface_extension_interface, 1, this, bindExtension);
}

void QuilletWaylandServer::Private::bindExtension(wl_client *client, void *data, uint32_t version, uint32_t id)
{
    wl_resource *resource = wl_resource_create(client, &qt_surface_extension_interface, int(qMin(version, 1u)), id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    static const struct qt_surface_extension_interface implementation = { getExtendedSurface };
    wl_resource_set_implementation(resource, &implementation, data, nullptr);
}

void QuilletWaylandServer::Private::getExtendedSurface(wl_client *client, wl_resource *resource, uint32_t id,
                                                       wl_resource *surfaceResource)
{
    auto *server = static_cast<Private *>(wl_resource_get_user_data(resource));
    int &count = server->extendedSurfaces[client];
    if (count >= server->limits.windowsPerClient * 2) {
        wl_resource_post_error(resource, WL_DISPLAY_ERROR_NO_MEMORY, "too many extended surfaces");
        return;
    }
    wl_resource *extended = wl_resource_create(client, &qt_extended_surface_interface, 1, id);
    if (!extended) {
        wl_client_post_no_memory(client);
        return;
    }
    ++count;
    auto *data = new Extended { server, QWaylandSurface::fromResource(surfaceResource) };
    if (data->surface)
        server->extendedResources.insert(data->surface, extended);
    static const struct qt_extended_surface_interface implementation = {
        updateGenericProperty, ignoreInt, ignoreInt, ignore, ignore,
    };
    wl_resource_set_implementation(extended, &implementation, data, destroyExtended);
}

void QuilletWaylandServer::Private::destroyExtended(wl_resource *resource)
{
    auto *data = static_cast<Extended *>(wl_resource_get_user_data(resource));
    const auto count = data->server->extendedSurfaces.find(wl_resource_get_client(resource));
    if (count != data->server->extendedSurfaces.end() && --*count <= 0)
        data->server->extendedSurfaces.erase(count);
    const auto latest = data->server->extendedResources.find(data->surface);
    if (latest != data->server->extendedResources.end() && *latest == resource)
        data->server->extendedResources.erase(latest);
    delete data;
}

void QuilletWaylandServer::Private::updateGenericProperty(wl_client *, wl_resource *resource, const char *name,
                                                          wl_array *value)
{
    auto *data = static_cast<Extended *>(wl_resource_get_user_data(resource));
    if (!data->surface || !name || !value)
        return;
    const QString propertyName = QString::fromUtf8(name);
    if (propertyName.isEmpty() || propertyName.size() > data->server->limits.propertyNameLength)
        return;
    if (value->size > size_t(data->server->limits.propertyValueBytes))
        return;
    // The value is a QVariant as Qt's data stream writes it. The reader takes only bounded plain
    // types, lists and maps; a value it refuses stays invalid, which removes the property.
    QVariant decoded;
    VariantImageReader::read(QByteArray(static_cast<const char *>(value->data), int(value->size)), &decoded);
    data->server->setProperty(data->surface, propertyName, decoded);
}

QuilletWaylandServer::QuilletWaylandServer(QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    d->frameTimer.setInterval(FrameIntervalMs);
    connect(&d->frameTimer, &QTimer::timeout, this, [this] { d->sendPendingFrames(); });
}

QuilletWaylandServer::~QuilletWaylandServer()
{
    d->frameTimer.stop();
    for (const Private::Window &window : qAsConst(d->windows))
        delete window.view;
    d->windows.clear();
    disconnect(this);
    delete d->compositor;
}

void QuilletWaylandServer::setLimits(const Limits &limits)
{
    d->limits = limits;
}

bool QuilletWaylandServer::start(QQuickWindow *window)
{
    if (d->compositor || !window)
        return false;
    const QByteArray runtimeDirectory = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeDirectory.isEmpty()) {
        qCWarning(lcServer) << "XDG_RUNTIME_DIR is not set: no Wayland socket";
        return false;
    }
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (!socketNameIsFree(runtimeDirectory, name)) {
        if (!name.isEmpty())
            qCWarning(lcServer) << "The Wayland socket" << name << "is taken; choosing another";
        name.clear();
        for (int n = 0; n < MaxSocketNumber && name.isEmpty(); ++n) {
            const QByteArray candidate = "wayland-" + QByteArray::number(n);
            if (socketNameIsFree(runtimeDirectory, candidate))
                name = candidate;
        }
    }
    if (name.isEmpty()) {
        qCWarning(lcServer) << "No free Wayland socket name";
        return false;
    }

    d->compositor = new QWaylandQuickCompositor;
    d->compositor->setSocketName(name);
    // Extensions and the output belong to the compositor and go with it.
    auto *xdgShell = new QWaylandXdgShell(d->compositor);
    auto *wlShell = new QWaylandWlShell(d->compositor);
    auto *windowManager = new QWaylandQtWindowManager(d->compositor);
    auto *textInput = new QWaylandTextInputManager(d->compositor);
    d->output = new QWaylandQuickOutput(d->compositor, window);
    connect(windowManager, &QWaylandQtWindowManager::openUrl, this, [this](QWaylandClient *client, const QUrl &url) {
        if (!client || url.scheme().isEmpty() || url.toEncoded().size() > d->limits.urlLength
            || !d->allowUrlRequest(client))
            return;
        emit openUrlRequested(client->processId(), url);
    });
    for (QObject *part : std::initializer_list<QObject *> { xdgShell, wlShell, windowManager, textInput, d->output })
        part->setParent(d->compositor);
    d->output->setSizeFollowsWindow(true);
    connect(xdgShell, &QWaylandXdgShell::toplevelCreated, this,
            [this](QWaylandXdgToplevel *toplevel, QWaylandXdgSurface *xdgSurface) {
                d->addWindow(xdgSurface->surface(), toplevel, nullptr);
            });
    connect(wlShell, &QWaylandWlShell::wlShellSurfaceCreated, this, [this](QWaylandWlShellSurface *shellSurface) {
        d->addWindow(shellSurface->surface(), nullptr, shellSurface);
    });
    connect(d->compositor, &QWaylandCompositor::surfaceCreated, this, [this](QWaylandSurface *surface) {
        connect(surface, &QWaylandSurface::surfaceDestroyed, this, [this, surface] {
            d->properties.remove(surface);
            d->extendedResources.remove(surface);
        });
    });
    d->compositor->create();
    if (!d->compositor->isCreated()) {
        delete d->compositor;
        d->compositor = nullptr;
        return false;
    }
    d->createSurfaceExtension();
    qputenv("WAYLAND_DISPLAY", name);
    qCDebug(lcServer) << "Serving Wayland clients on" << name;
    return true;
}

QByteArray QuilletWaylandServer::socketName() const
{
    return d->compositor ? d->compositor->socketName() : QByteArray();
}

bool QuilletWaylandServer::closeWindow(int id)
{
    const Private::Window window = d->windows.value(id);
    if (window.toplevel) {
        window.toplevel->sendClose();
    } else if (wl_resource *extended = window.surface ? d->extendedResources.value(window.surface) : nullptr) {
        qt_extended_surface_send_close(extended);
    } else {
        return false;
    }
    d->flush();
    return true;
}

bool QuilletWaylandServer::focusWindow(int id)
{
    const Private::Window window = d->windows.value(id);
    if (!window.surface || !d->compositor)
        return false;
    d->compositor->defaultSeat()->setKeyboardFocus(window.surface);
    d->flush();
    return true;
}

void QuilletWaylandServer::attachView(int id, QQuickItem *container)
{
    const auto it = d->windows.find(id);
    if (it == d->windows.end() || !it->surface || !container || it->view)
        return;
    auto *view = new QWaylandQuickItem;
    view->setSurface(it->surface);
    view->setSizeFollowsSurface(false);
    view->setInputEventsEnabled(true);
    view->setParentItem(container);
    view->setParent(container);
    const auto fill = [view, container] { view->setSize(container->size()); };
    connect(container, &QQuickItem::widthChanged, view, fill);
    connect(container, &QQuickItem::heightChanged, view, fill);
    fill();
    it->view = view;
    const auto startFrames = [this] { d->startFrameTimer(); };
    connect(view, &QQuickItem::visibleChanged, this, startFrames);
    connect(view, &QQuickItem::windowChanged, this, startFrames);
}

void QuilletWaylandServer::raiseWindow(int id)
{
    d->restack(id, true);
}

void QuilletWaylandServer::lowerWindow(int id)
{
    d->restack(id, false);
}
