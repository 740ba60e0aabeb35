#include "quilletwaylandserver.h"


#include "clientlistener.h"
#include "clientview.h"
#include "onscreenwatcher.h"
#include "surface-extension-server-protocol.h"

#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <variantimagereader.h>

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtWaylandCompositor/QWaylandBufferRef>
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

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcServer, "org.velmoraos.quillet.compositor", QtWarningMsg)
// A timer that fires a little early must not skip a cover's frame.
constexpr int CoverFrameSlackMs = 2;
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
        // Qt keeps the parent toplevel as a plain pointer that outlives the parent: held here
        // guarded, taken while the client names it.
        QPointer<QWaylandXdgToplevel> parentToplevel;
        bool mapped = false;
        // Whether the view was on screen at the last look, and the frames a second its client
        // gets while only a cover of it is (0: no cover on screen).
        bool onScreen = false;
        qreal coverFrameRate = 0;
        QElapsedTimer lastCoverFrame;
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
    // Reports reach the shell from the event loop, never from inside the library's dispatch of
    // a client's requests or its destruction of a client: the shell reacts by focusing, raising
    // and flushing, which must not walk clients while one is half destroyed.
    void post(std::function<void()> report);
    void announce(int id);
    void retract(int id);
    void setTransientParent(int id, QWaylandSurface *parent);
    static void dropView(QPointer<QWaylandQuickItem> view);
    void removeWindow(int id);
    void setProperty(QWaylandSurface *surface, const QString &name, const QVariant &value);
    // Stacks the item holding the window's view above or below all its siblings.
    void restack(int id, bool toTop);
    // Frame callbacks go only where something of a window is on screen: after each frame of the
    // home window to the windows shown in it, at its cover rate to a window whose cover alone is
    // on screen, and to no other, so that clients nobody sees stop drawing. Each goes to the
    // window's surface, its popups and their sub-surfaces.
    void sendFramesToShownWindows();
    void sendCoverFrames();
    void scheduleCoverFrames();
    void handleOnScreenChange(int id);
    void sendFrames(const QSet<int> &ids);
    QSet<QWaylandSurface *> surfacesOf(const QSet<int> &ids) const;
    // Sends queued events to every client soon, from the event loop.
    void scheduleFlush();
    void flushClients();
    void createSurfaceExtension();

    static void bindExtension(wl_client *client, void *data, uint32_t version, uint32_t id);
    static void getExtendedSurface(wl_client *client, wl_resource *resource, uint32_t id, wl_resource *surface);
    static void updateGenericProperty(wl_client *client, wl_resource *resource, const char *name, wl_array *value);
    static void ignoreInt(wl_client *, wl_resource *, int32_t) {}
    static void ignore(wl_client *, wl_resource *) {}
    static void destroyExtended(wl_resource *resource);

    // Shows a popup over its parent where its positioner puts it, while it has content.
    void addPopup(QWaylandXdgPopup *popup, QWaylandXdgSurface *xdgSurface);
    void showPopup(QWaylandSurface *surface, QWaylandSurface *parent, const QRect &geometry);
    QQuickItem *viewOf(QWaylandSurface *surface) const;
    QHash<QWaylandSurface *, QPointer<QWaylandQuickItem>> popupViews;

    // Qt's xdg_surface keeps a plain pointer to its surface and follows it on the client's
    // requests: a client whose surface goes before the xdg_surface made from it is disconnected,
    // so that no further request of it is dispatched. A client being destroyed is left alone.
    void refuseIfRoleOutlives(QWaylandSurface *surface, wl_client *client);
    QHash<QWaylandSurface *, QPointer<QWaylandXdgSurface>> xdgSurfaces;

    // Serves a new connection, or closes it when there are as many clients as allowed.
    void addClient(int connection);

    QuilletWaylandServer *q;
    Limits limits;
    std::unique_ptr<ClientListener> listener;
    QByteArray socketName;
    QWaylandQuickCompositor *compositor = nullptr;
    QWaylandQuickOutput *output = nullptr;
    QHash<int, Window> windows;
    QHash<QWaylandSurface *, QVariantMap> properties;
    QHash<wl_client *, int> extendedSurfaces;
    // The latest extended-surface resource of each surface, to send its close event.
    QHash<QWaylandSurface *, wl_resource *> extendedResources;
    // What each client holds, for the bounds; an entry goes with its client.
    struct Usage
    {
        int surfaces = 0;
        int subsurfaces = 0;
        int pendingUrlBytes = 0;
        int popups = 0;
    };
    QHash<wl_client *, Usage> usage;
    Usage &usageOf(wl_client *client);
    // The parent of each sub-surface, as the client made it.
    QHash<QWaylandSurface *, QPointer<QWaylandSurface>> subsurfaceParents;
    bool makesCycleOrTooDeep(QWaylandSurface *child, QWaylandSurface *parent) const;
    // Disconnects a client with a protocol error; only while its request is being dispatched.
    void refuse(wl_client *client, const char *why);
    void countSurface(wl_client *client, int change);
    void watchRequests();
    wl_protocol_logger *requestWatch = nullptr;
    static void inspectRequest(void *data, wl_protocol_logger_type type, const wl_protocol_logger_message *message);
    void inspectUrlPiece(wl_client *client, uint32_t remaining, const char *piece);
    static void guardSubcompositor(wl_resource *resource);
    static void getSubsurface(wl_client *client, wl_resource *resource, uint32_t id, wl_resource *surface,
                              wl_resource *parent);
    // Qt's own sub-compositor, to which the checked requests go on, and the server whose bounds
    // they count against.
    static const struct wl_subcompositor_interface *s_qtSubcompositor;
    static Private *s_server;
    // Log lines caused by clients, rate-limited.
    bool mayLog();
    QElapsedTimer logPeriod;
    int logLines = 0;
    int suppressedLines = 0;
    // Each client's open-URL requests in its current period: when it began, and how many.
    struct UrlAllowance
    {
        QElapsedTimer period;
        int used = 0;
        bool warned = false;
    };
    QHash<QWaylandClient *, UrlAllowance> urlAllowances;
    bool allowUrlRequest(QWaylandClient *client);
    QTimer coverTimer;
    int lastId = 0;
    // Windows the shell has been told about and not yet told are gone.
    QSet<int> announced;
    bool flushScheduled = false;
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
    if (!surface || surface->isDestroyed() || idForSurface(surface))
        return;
    QWaylandClient *client = surface->client();
    int ofClient = 0;
    for (const Window &window : qAsConst(windows))
        ofClient += window.client == client ? 1 : 0;
    if (ofClient >= limits.windowsPerClient) {
        refuse(client ? client->client() : nullptr, "too many windows");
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
            const QString title = bounded(toplevel->title());
            post([this, id, title] {
                if (announced.contains(id))
                    emit q->titleChanged(id, title);
            });
        });
        QObject::connect(toplevel, &QWaylandXdgToplevel::appIdChanged, q, [this, id, toplevel] {
            const QString appId = bounded(toplevel->appId());
            post([this, id, appId] {
                if (announced.contains(id))
                    emit q->appIdChanged(id, appId);
            });
        });
        QObject::connect(toplevel, &QWaylandXdgToplevel::parentToplevelChanged, q, [this, id, toplevel] {
            const auto it = windows.find(id);
            if (it != windows.end())
                it->parentToplevel = toplevel->parentToplevel();
        });
        window.parentToplevel = toplevel->parentToplevel();
        // Application windows fill the screen.
        toplevel->sendFullscreen(screenSize());
    } else {
        const auto fill = [this, wlShellSurface] { wlShellSurface->sendConfigure(screenSize(), QWaylandWlShellSurface::NoneEdge); };
        QObject::connect(wlShellSurface, &QWaylandWlShellSurface::setDefaultToplevel, q, fill);
        QObject::connect(wlShellSurface, &QWaylandWlShellSurface::setMaximized, q, fill);
        QObject::connect(wlShellSurface, &QWaylandWlShellSurface::setFullScreen, q, fill);
        QObject::connect(wlShellSurface, &QWaylandWlShellSurface::titleChanged, q, [this, id, wlShellSurface] {
            const QString title = bounded(wlShellSurface->title());
            post([this, id, title] {
                if (announced.contains(id))
                    emit q->titleChanged(id, title);
            });
        });
        QObject::connect(wlShellSurface, &QWaylandWlShellSurface::classNameChanged, q, [this, id, wlShellSurface] {
            const QString appId = bounded(wlShellSurface->className());
            post([this, id, appId] {
                if (announced.contains(id))
                    emit q->appIdChanged(id, appId);
            });
        });
        QObject::connect(wlShellSurface, &QWaylandWlShellSurface::setTransient, q,
                         [this, id](QWaylandSurface *parent) { setTransientParent(id, parent); });
        QObject::connect(wlShellSurface, &QWaylandWlShellSurface::setPopup, q,
                         [this, id](QWaylandSeat *, QWaylandSurface *parent) { setTransientParent(id, parent); });
    }
    if (surface->hasContent())
        map(id);
}

void QuilletWaylandServer::Private::post(std::function<void()> report)
{
    QMetaObject::invokeMethod(q, std::move(report), Qt::QueuedConnection);
}

void QuilletWaylandServer::Private::map(int id)
{
    auto it = windows.find(id);
    if (it == windows.end() || it->mapped || !it->surface)
        return;
    int shown = 0;
    for (const Window &window : qAsConst(windows))
        shown += window.mapped ? 1 : 0;
    if (shown >= limits.windows) {
        refuse(it->client ? it->client->client() : nullptr, "too many windows shown");
        return;
    }
    it->mapped = true;
    post([this, id] { announce(id); });
}

void QuilletWaylandServer::Private::announce(int id)
{
    const auto it = windows.constFind(id);
    if (it == windows.cend() || !it->mapped || !it->surface || announced.contains(id))
        return;
    announced.insert(id);
    const qint64 pid = it->client ? it->client->processId() : 0;
    QString title;
    QString appId;
    QWaylandSurface *parent = it->transientParent;
    if (it->toplevel) {
        title = it->toplevel->title();
        appId = it->toplevel->appId();
        QWaylandXdgSurface *parentSurface = it->parentToplevel ? it->parentToplevel->xdgSurface() : nullptr;
        parent = parentSurface ? parentSurface->surface() : nullptr;
    } else if (it->wlShellSurface) {
        title = it->wlShellSurface->title();
        appId = it->wlShellSurface->className();
    }
    const QVariantMap pending = properties.value(it->surface);
    const int parentWindow = parent && parent != it->surface ? idForSurface(parent) : 0;
    const int parentId = announced.contains(parentWindow) ? parentWindow : 0;
    emit q->windowMapped(id, pid, bounded(title), bounded(appId), parentId, pending);
}

void QuilletWaylandServer::Private::retract(int id)
{
    if (announced.remove(id))
        emit q->windowUnmapped(id);
}

void QuilletWaylandServer::Private::unmap(int id)
{
    const auto it = windows.find(id);
    if (it == windows.end() || !it->mapped)
        return;
    it->mapped = false;
    dropView(it->view);
    it->view.clear();
    it->onScreen = false;
    post([this, id] { retract(id); });
    scheduleCoverFrames();
}

void QuilletWaylandServer::Private::dropView(QPointer<QWaylandQuickItem> view)
{
    // Later: this may run inside the surface's own destruction.
    if (!view)
        return;
    view->setVisible(false);
    view->deleteLater();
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
    dropView(window.view);
    post([this, id] { retract(id); });
    scheduleCoverFrames();
}

void QuilletWaylandServer::Private::setProperty(QWaylandSurface *surface, const QString &name, const QVariant &value)
{
    QVariantMap &map = properties[surface];
    if (!map.contains(name) && map.size() >= limits.propertiesPerWindow) {
        // Quoted, so that line breaks in the client's name are escaped.
        if (mayLog())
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
    if (!id)
        return;
    post([this, id, name, value] {
        if (announced.contains(id))
            emit q->windowPropertyChanged(id, name, value);
    });
}

bool QuilletWaylandServer::Private::allowUrlRequest(QWaylandClient *client)
{
    if (!urlAllowances.contains(client))
        QObject::connect(client, &QObject::destroyed, q, [this, client] { urlAllowances.remove(client); });
    UrlAllowance &allowance = urlAllowances[client];
    if (!allowance.period.isValid() || allowance.period.hasExpired(limits.urlRequestPeriodMs)) {
        allowance.period.start();
        allowance.used = 0;
        allowance.warned = false;
    }
    if (allowance.used >= limits.urlRequests) {
        // One line for the period, however many requests are dropped.
        if (!allowance.warned && mayLog())
            qCWarning(lcServer) << "Dropping open-URL requests of client" << client->processId() << ": too many";
        allowance.warned = true;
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

void QuilletWaylandServer::Private::sendFramesToShownWindows()
{
    QSet<int> shown;
    bool changed = false;
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        const bool onScreen = OnScreenWatcher::isOnScreen(it->view);
        changed = changed || onScreen != it->onScreen;
        it->onScreen = onScreen;
        if (onScreen)
            shown.insert(it.key());
    }
    sendFrames(shown);
    if (changed)
        scheduleCoverFrames();
}

void QuilletWaylandServer::Private::handleOnScreenChange(int id)
{
    const auto it = windows.find(id);
    if (it == windows.end())
        return;
    const bool onScreen = OnScreenWatcher::isOnScreen(it->view);
    if (onScreen == it->onScreen)
        return;
    it->onScreen = onScreen;
    // A window that comes back gets its frame at once, not after the home window's next frame.
    if (onScreen)
        sendFrames({ id });
    scheduleCoverFrames();
}

void QuilletWaylandServer::Private::scheduleCoverFrames()
{
    qreal fastest = 0;
    for (const Window &window : qAsConst(windows)) {
        if (!window.onScreen && window.view)
            fastest = qMax(fastest, window.coverFrameRate);
    }
    if (fastest <= 0) {
        coverTimer.stop();
        return;
    }
    const int interval = qMax(1, qRound(1000 / fastest));
    if (!coverTimer.isActive() || coverTimer.interval() != interval)
        coverTimer.start(interval);
}

void QuilletWaylandServer::Private::sendCoverFrames()
{
    QSet<int> due;
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        if (it->onScreen || !it->view || it->coverFrameRate <= 0)
            continue;
        const qint64 period = qRound64(1000 / it->coverFrameRate);
        if (it->lastCoverFrame.isValid() && it->lastCoverFrame.elapsed() + CoverFrameSlackMs < period)
            continue;
        it->lastCoverFrame.start();
        due.insert(it.key());
    }
    sendFrames(due);
}

QSet<QWaylandSurface *> QuilletWaylandServer::Private::surfacesOf(const QSet<int> &ids) const
{
    QSet<QWaylandSurface *> tops;
    QHash<const QQuickItem *, int> views;
    for (int id : ids) {
        const Window window = windows.value(id);
        if (window.surface)
            tops.insert(window.surface);
        if (window.view)
            views.insert(window.view, id);
    }
    // Popups are shown inside their parent window's view, or a popup's.
    for (auto it = popupViews.cbegin(); it != popupViews.cend(); ++it) {
        const QQuickItem *item = it.value();
        while (item && !views.contains(item))
            item = item->parentItem();
        if (item)
            tops.insert(it.key());
    }
    QSet<QWaylandSurface *> surfaces = tops;
    for (auto it = subsurfaceParents.cbegin(); it != subsurfaceParents.cend(); ++it) {
        QWaylandSurface *top = it.value();
        // Chains are at most as deep as the bound; the count guards against anything else.
        for (int depth = 0; top && subsurfaceParents.contains(top) && depth <= limits.subsurfaceDepth; ++depth)
            top = subsurfaceParents.value(top);
        if (top && tops.contains(top))
            surfaces.insert(it.key());
    }
    return surfaces;
}

void QuilletWaylandServer::Private::sendFrames(const QSet<int> &ids)
{
    if (ids.isEmpty())
        return;
    const QSet<QWaylandSurface *> surfaces = surfacesOf(ids);
    for (QWaylandSurface *surface : surfaces) {
        if (surface->isDestroyed())
            continue;
        surface->frameStarted();
        surface->sendFrameCallbacks();
    }
    scheduleFlush();
}

void QuilletWaylandServer::Private::scheduleFlush()
{
    if (flushScheduled)
        return;
    flushScheduled = true;
    post([this] {
        flushScheduled = false;
        flushClients();
    });
}

void QuilletWaylandServer::Private::flushClients()
{
    // Events sent outside the dispatch of a client's requests would otherwise wait until the
    // event loop next blocks. Only ever called from the event loop: flushing destroys a client
    // whose connection fails, which must not happen inside the library's own walk of clients.
    if (compositor)
        wl_display_flush_clients(compositor->display());
}

const struct wl_subcompositor_interface *QuilletWaylandServer::Private::s_qtSubcompositor = nullptr;
QuilletWaylandServer::Private *QuilletWaylandServer::Private::s_server = nullptr;

void QuilletWaylandServer::Private::addPopup(QWaylandXdgPopup *popup, QWaylandXdgSurface *xdgSurface)
{
    QWaylandSurface *surface = xdgSurface->surface();
    QWaylandClient *owner = surface ? surface->client() : nullptr;
    wl_client *client = owner ? owner->client() : nullptr;
    if (!client)
        return;
    int &popups = usageOf(client).popups;
    if (popups >= limits.popupsPerClient) {
        refuse(client, "too many popups");
        return;
    }
    ++popups;
    // Qt neither deletes a popup when its client destroys it nor when the client leaves: it goes
    // with its xdg_surface.
    QObject::connect(xdgSurface, &QObject::destroyed, popup, &QObject::deleteLater);
    // The parent is read now, while the client's request names it: Qt does not clear it.
    QWaylandXdgSurface *parentXdgSurface = popup->parentXdgSurface();
    QPointer<QWaylandSurface> parent = parentXdgSurface ? parentXdgSurface->surface() : nullptr;
    QPointer<QWaylandSurface> guarded = surface;
    QPointer<QWaylandXdgPopup> guardedPopup = popup;
    const auto update = [this, guarded, parent, guardedPopup] {
        if (!guarded)
            return;
        if (guarded->hasContent() && guardedPopup)
            showPopup(guarded, parent, guardedPopup->configuredGeometry());
        else
            dropView(popupViews.take(guarded));
    };
    QObject::connect(surface, &QWaylandSurface::hasContentChanged, popup, update);
    QObject::connect(popup, &QObject::destroyed, q, [this, client, surface] {
        dropView(popupViews.take(surface));
        const auto it = usage.find(client);
        if (it != usage.end())
            --it->popups;
    });
    update();
}

void QuilletWaylandServer::Private::showPopup(QWaylandSurface *surface, QWaylandSurface *parent, const QRect &geometry)
{
    QQuickItem *parentView = parent ? viewOf(parent) : nullptr;
    if (!parentView || popupViews.value(surface))
        return;
    auto *view = new ClientView(surface);
    view->setInputEventsEnabled(true);
    view->setParentItem(parentView);
    view->setParent(parentView);
    view->setPosition(geometry.topLeft());
    popupViews.insert(surface, view);
}

QQuickItem *QuilletWaylandServer::Private::viewOf(QWaylandSurface *surface) const
{
    if (QQuickItem *popup = popupViews.value(surface))
        return popup;
    const int id = idForSurface(surface);
    return id ? windows.value(id).view.data() : nullptr;
}

void QuilletWaylandServer::Private::refuseIfRoleOutlives(QWaylandSurface *surface, wl_client *client)
{
    const QPointer<QWaylandXdgSurface> xdgSurface = xdgSurfaces.take(surface);
    if (xdgSurface && client && usage.contains(client))
        refuse(client, "surface destroyed before its xdg_surface");
}

void QuilletWaylandServer::Private::addClient(int connection)
{
    ucred peer {};
    socklen_t length = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
        ::close(connection);
        return;
    }
    int all = 0;
    int ofProcess = 0;
    wl_client *client = nullptr;
    wl_client_for_each(client, wl_display_get_client_list(compositor->display()))
    {
        pid_t pid = 0;
        wl_client_get_credentials(client, &pid, nullptr, nullptr);
        ++all;
        ofProcess += pid == peer.pid ? 1 : 0;
    }
    if (all >= limits.clients || ofProcess >= limits.clientsPerProcess) {
        if (mayLog())
            qCWarning(lcServer) << "Refusing a Wayland connection of process" << peer.pid << ": too many connections";
        ::close(connection);
        return;
    }
    if (!wl_client_create(compositor->display(), connection))
        ::close(connection);
}

bool QuilletWaylandServer::Private::mayLog()
{
    constexpr int LinesPerPeriod = 20;
    constexpr int PeriodMs = 10000;
    if (!logPeriod.isValid() || logPeriod.hasExpired(PeriodMs)) {
        if (suppressedLines > 0)
            qCWarning(lcServer) << suppressedLines << "further messages about clients were not logged";
        logPeriod.start();
        logLines = 0;
        suppressedLines = 0;
    }
    if (logLines >= LinesPerPeriod) {
        ++suppressedLines;
        return false;
    }
    ++logLines;
    return true;
}

QuilletWaylandServer::Private::Usage &QuilletWaylandServer::Private::usageOf(wl_client *client)
{
    struct Watch
    {
        wl_listener listener; // first, so that the listener is the watch
        Private *server;
        wl_client *client;
    };
    auto it = usage.find(client);
    if (it != usage.end())
        return *it;
    auto *watch = new Watch { {}, this, client };
    watch->listener.notify = [](wl_listener *listener, void *) {
        auto *watch = reinterpret_cast<Watch *>(listener);
        watch->server->usage.remove(watch->client);
        wl_list_remove(&listener->link);
        delete watch;
    };
    wl_client_add_destroy_listener(client, &watch->listener);
    return usage[client];
}

void QuilletWaylandServer::Private::refuse(wl_client *client, const char *why)
{
    if (!client)
        return;
    if (mayLog()) {
        pid_t pid = 0;
        wl_client_get_credentials(client, &pid, nullptr, nullptr);
        qCWarning(lcServer) << "Disconnecting client" << pid << ":" << why;
    }
    wl_client_post_implementation_error(client, "%s", why);
}

void QuilletWaylandServer::Private::countSurface(wl_client *client, int change)
{
    if (!client)
        return;
    if (change < 0) {
        // Not counted anew once the client itself is going.
        const auto it = usage.find(client);
        if (it != usage.end())
            it->surfaces += change;
        return;
    }
    int &surfaces = usageOf(client).surfaces;
    surfaces += change;
    if (surfaces > limits.surfacesPerClient)
        refuse(client, "too many surfaces");
}

bool QuilletWaylandServer::Private::makesCycleOrTooDeep(QWaylandSurface *child, QWaylandSurface *parent) const
{
    int depth = 0;
    for (QWaylandSurface *ancestor = parent; ancestor; ancestor = subsurfaceParents.value(ancestor)) {
        if (ancestor == child || ++depth > limits.subsurfaceDepth)
            return true;
    }
    return false;
}

void QuilletWaylandServer::Private::watchRequests()
{
    s_server = this;
    requestWatch = wl_display_add_protocol_logger(compositor->display(), inspectRequest, this);
}

// Sees every request before it is dispatched. Qt's compositor module takes some requests without
// the checks the protocol asks for; those are checked here.
void QuilletWaylandServer::Private::inspectRequest(void *data, wl_protocol_logger_type type,
                                                   const wl_protocol_logger_message *message)
{
    if (type != WL_PROTOCOL_LOGGER_REQUEST)
        return;
    const char *name = message->message->name;
    if (name[0] == 'g' && std::strcmp(name, "get_subsurface") == 0
        && std::strcmp(wl_resource_get_class(message->resource), "wl_subcompositor") == 0) {
        guardSubcompositor(message->resource);
    } else if (name[0] == 'o' && std::strcmp(name, "open_url") == 0 && message->arguments_count == 2
               && std::strcmp(wl_resource_get_class(message->resource), "qt_windowmanager") == 0) {
        static_cast<Private *>(data)->inspectUrlPiece(wl_resource_get_client(message->resource),
                                                      message->arguments[0].u, message->arguments[1].s);
    }
}

// Qt keeps the pieces of a URL until the last one arrives, without a bound.
void QuilletWaylandServer::Private::inspectUrlPiece(wl_client *client, uint32_t remaining, const char *piece)
{
    int &pending = usageOf(client).pendingUrlBytes;
    pending += piece ? int(qMin<size_t>(std::strlen(piece), size_t(limits.urlLength) + 1)) : 0;
    if (pending > limits.urlLength) {
        refuse(client, "URL too long");
        return;
    }
    if (remaining == 0)
        pending = 0;
}

// Qt's sub-compositor accepts any surface as any surface's parent, and its scene recurses without
// end through a cycle. Its get_subsurface requests are checked first: for the one request about
// to be dispatched, the implementation of the client's sub-compositor object is replaced by one
// that puts Qt's back, checks, and hands the request on to Qt's.
void QuilletWaylandServer::Private::guardSubcompositor(wl_resource *resource)
{
    static const struct wl_subcompositor_interface guarded = { nullptr, getSubsurface };
    if (!s_qtSubcompositor)
        s_qtSubcompositor = static_cast<const struct wl_subcompositor_interface *>(resource->object.implementation);
    if (resource->object.implementation == s_qtSubcompositor)
        resource->object.implementation = &guarded;
}

void QuilletWaylandServer::Private::getSubsurface(wl_client *client, wl_resource *resource, uint32_t id,
                                                  wl_resource *surfaceResource, wl_resource *parentResource)
{
    // Qt finds its own objects by their implementation.
    resource->object.implementation = s_qtSubcompositor;
    Private *server = s_server;
    QWaylandSurface *surface = QWaylandSurface::fromResource(surfaceResource);
    QWaylandSurface *parent = QWaylandSurface::fromResource(parentResource);
    if (!server || !surface || !parent || server->makesCycleOrTooDeep(surface, parent)) {
        if (server && server->mayLog())
            qCWarning(lcServer) << "Refusing a sub-surface that would contain itself or nest too deep";
        wl_resource_post_error(resource, WL_SUBCOMPOSITOR_ERROR_BAD_SURFACE,
                               "the sub-surface would be its own ancestor or nest too deep");
        return;
    }
    int &subsurfaces = server->usageOf(client).subsurfaces;
    if (subsurfaces >= server->limits.subsurfacesPerClient) {
        server->refuse(client, "too many sub-surfaces");
        return;
    }
    s_qtSubcompositor->get_subsurface(client, resource, id, surfaceResource, parentResource);
    wl_resource *subsurface = wl_client_get_object(client, id);
    if (!subsurface || std::strcmp(wl_resource_get_class(subsurface), "wl_subsurface") != 0)
        return;
    server->subsurfaceParents.insert(surface, parent);
    ++subsurfaces;
    struct Watch
    {
        wl_listener listener; // first, so that the listener is the watch
        wl_client *client;
    };
    auto *watch = new Watch { {}, client };
    watch->listener.notify = [](wl_listener *listener, void *) {
        auto *watch = reinterpret_cast<Watch *>(listener);
        if (s_server) {
            const auto it = s_server->usage.find(watch->client);
            if (it != s_server->usage.end())
                --it->subsurfaces;
        }
        wl_list_remove(&listener->link);
        delete watch;
    };
    wl_resource_add_destroy_listener(subsurface, &watch->listener);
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
    d->coverTimer.setTimerType(Qt::PreciseTimer);
    connect(&d->coverTimer, &QTimer::timeout, this, [this] { d->sendCoverFrames(); });
}

QuilletWaylandServer::~QuilletWaylandServer()
{
    if (Private::s_server == d.get())
        Private::s_server = nullptr;
    d->coverTimer.stop();
    d->listener.reset();
    if (d->requestWatch)
        wl_protocol_logger_destroy(d->requestWatch);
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

    // The protocol library's own listener gets a name of its own, which is unlinked once it
    // exists, so that it never accepts: clients come through the compositor's listener.
    const QByteArray unlistened = "quillet-unlistened-" + QByteArray::number(::getpid());
    if (!socketNameIsFree(runtimeDirectory, unlistened)) {
        qCWarning(lcServer) << "The Wayland socket" << unlistened << "is taken";
        return false;
    }
    auto listener = std::make_unique<ClientListener>();
    if (!listener->listen(runtimeDirectory, name)) {
        qCWarning(lcServer) << "Cannot listen on the Wayland socket" << name;
        return false;
    }

    d->compositor = new QWaylandQuickCompositor;
    d->compositor->setSocketName(unlistened);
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
    // The server chooses who gets frame callbacks, after each frame the window shows.
    d->output->setAutomaticFrameCallback(false);
    connect(window, &QQuickWindow::frameSwapped, this, [this] { d->sendFramesToShownWindows(); });
    connect(xdgShell, &QWaylandXdgShell::toplevelCreated, this,
            [this](QWaylandXdgToplevel *toplevel, QWaylandXdgSurface *xdgSurface) {
                d->addWindow(xdgSurface->surface(), toplevel, nullptr);
            });
    connect(xdgShell, &QWaylandXdgShell::xdgSurfaceCreated, this, [this](QWaylandXdgSurface *xdgSurface) {
        d->xdgSurfaces.insert(xdgSurface->surface(), xdgSurface);
    });
    connect(xdgShell, &QWaylandXdgShell::popupCreated, this,
            [this](QWaylandXdgPopup *popup, QWaylandXdgSurface *xdgSurface) { d->addPopup(popup, xdgSurface); });
    connect(wlShell, &QWaylandWlShell::wlShellSurfaceCreated, this, [this](QWaylandWlShellSurface *shellSurface) {
        d->addWindow(shellSurface->surface(), nullptr, shellSurface);
    });
    connect(d->compositor, &QWaylandCompositor::surfaceCreated, this, [this](QWaylandSurface *surface) {
        wl_client *client = surface->client() ? surface->client()->client() : nullptr;
        connect(surface, &QWaylandSurface::surfaceDestroyed, this, [this, surface, client] {
            d->refuseIfRoleOutlives(surface, client);
            d->properties.remove(surface);
            d->extendedResources.remove(surface);
            d->subsurfaceParents.remove(surface);
            d->countSurface(client, -1);
        });
        connect(surface, &QWaylandSurface::parentChanged, this, [this, surface](QWaylandSurface *parent) {
            if (parent)
                d->subsurfaceParents.insert(surface, parent);
            else
                d->subsurfaceParents.remove(surface);
        });
        d->countSurface(client, 1);
    });
    d->compositor->create();
    if (!d->compositor->isCreated()) {
        delete d->compositor;
        d->compositor = nullptr;
        return false;
    }
    ::unlink((runtimeDirectory + '/' + unlistened).constData());
    ::unlink((runtimeDirectory + '/' + unlistened + ".lock").constData());
    d->createSurfaceExtension();
    d->watchRequests();
    listener->setConnectionHandler([this](int connection) { d->addClient(connection); });
    d->listener = std::move(listener);
    d->socketName = name;
    qputenv("WAYLAND_DISPLAY", name);
    qCDebug(lcServer) << "Serving Wayland clients on" << name;
    return true;
}

QByteArray QuilletWaylandServer::socketName() const
{
    return d->socketName;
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
    d->scheduleFlush();
    return true;
}

bool QuilletWaylandServer::focusWindow(int id)
{
    const Private::Window window = d->windows.value(id);
    if (!window.surface || !d->compositor)
        return false;
    d->compositor->defaultSeat()->setKeyboardFocus(window.surface);
    d->scheduleFlush();
    return true;
}

void QuilletWaylandServer::attachView(int id, QQuickItem *container)
{
    const auto it = d->windows.find(id);
    if (it == d->windows.end() || !it->surface || !container || it->view)
        return;
    auto *view = new ClientView(it->surface);
    view->setSizeFollowsSurface(false);
    view->setInputEventsEnabled(true);
    view->setParentItem(container);
    view->setParent(container);
    const auto fill = [view, container] { view->setSize(container->size()); };
    connect(container, &QQuickItem::widthChanged, view, fill);
    connect(container, &QQuickItem::heightChanged, view, fill);
    fill();
    it->view = view;
    // Looked at from the event loop, once the shell has finished moving things about.
    auto *watcher = new OnScreenWatcher(view, view);
    connect(watcher, &OnScreenWatcher::changed, this, [this, id] { d->post([this, id] { d->handleOnScreenChange(id); }); });
    d->post([this, id] { d->handleOnScreenChange(id); });
}

void QuilletWaylandServer::setCoverFrameRate(int id, qreal framesPerSecond)
{
    const auto it = d->windows.find(id);
    if (it == d->windows.end())
        return;
    const qreal rate = framesPerSecond > 0 ? framesPerSecond : 0;
    if (rate == it->coverFrameRate)
        return;
    const bool coverCameOn = it->coverFrameRate <= 0 && rate > 0;
    it->coverFrameRate = rate;
    // A cover that comes on screen shows the window as it is now.
    if (coverCameOn && !it->onScreen) {
        it->lastCoverFrame.start();
        d->sendFrames({ id });
    }
    d->scheduleCoverFrames();
}

void QuilletWaylandServer::raiseWindow(int id)
{
    d->restack(id, true);
}

void QuilletWaylandServer::lowerWindow(int id)
{
    d->restack(id, false);
}
