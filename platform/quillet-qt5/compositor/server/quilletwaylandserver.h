#ifndef QUILLETWAYLANDSERVER_H
#define QUILLETWAYLANDSERVER_H

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <memory>

class QQuickItem;
class QQuickWindow;

// The Wayland side of the compositor: it opens the socket, speaks xdg-shell (stable), wl_shell,
// Qt's window-manager and text-input extensions and the window-property surface extension, and
// reports the clients' top-level windows with plain values, so that no header of Qt's compositor
// module reaches the rest of the framework. A window is reported once its client has committed
// content, and reported gone when its surface or its client goes away; reports come from the event
// loop, never while the protocol library is dispatching a client or destroying one. Everything a
// client sends or holds is bounded (connections, surfaces, sub-surfaces, windows, popups, text
// lengths, property names, counts and sizes), and a client past a bound is disconnected with a
// protocol error; shared-memory content is read under the library's access protocol.
class QuilletWaylandServer : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        // Connections at once, in all and of one process. The protocol library keeps at most
        // about a thousand descriptors that a client sent and no request took, and disconnects
        // it beyond.
        int clients = 256;
        int clientsPerProcess = 16;
        // Windows a client holds, shown or not, and windows shown of all clients.
        int windowsPerClient = 32;
        int windows = 256;
        // Surfaces a client holds, with or without a role, and sub-surfaces among them, nested
        // at most this deep.
        int surfacesPerClient = 1024;
        int subsurfacesPerClient = 256;
        int subsurfaceDepth = 16;
        int popupsPerClient = 32;
        int textLength = 1024;
        // The longest URL a client may ask to open, and the most bytes of a URL it may have sent
        // in pieces not yet complete.
        int urlLength = 8192;
        // Open-URL requests a client may make in a period; more are dropped.
        int urlRequests = 5;
        int urlRequestPeriodMs = 10000;
        int propertiesPerWindow = 64;
        int propertyNameLength = 128;
        int propertyValueBytes = 64 * 1024;
    };

    explicit QuilletWaylandServer(QObject *parent = nullptr);
    ~QuilletWaylandServer() override;

    void setLimits(const Limits &limits);

    // Opens the socket under XDG_RUNTIME_DIR and shows clients on the window's output. The name is
    // WAYLAND_DISPLAY's when that is set and free, else the first free "wayland-N"; the name
    // chosen is put into WAYLAND_DISPLAY for the processes started from now on. False when no
    // socket can be opened.
    bool start(QQuickWindow *window);
    QByteArray socketName() const;

    // Asks the client to close its window: through xdg-shell, or for a wl_shell window through the
    // window-property extension's close event; false when the client offers neither.
    bool closeWindow(int id);
    // Gives the window the keyboard focus.
    bool focusWindow(int id);
    // Shows the window's content in the container, filling it.
    void attachView(int id, QQuickItem *container);
    // How many frames a second the window's client is asked for while a cover of it is on screen
    // and the window itself is not; 0 (or less) while no cover is. A window on screen gets a
    // frame each time the shell's window draws one, a window neither on screen nor covered none.
    void setCoverFrameRate(int id, qreal framesPerSecond);
    // The stacking order of a window's view among its siblings.
    void raiseWindow(int id);
    void lowerWindow(int id);

signals:
    // A window shown on behalf of another of the client's windows (a dialog) names that one as
    // its transient parent; 0 for none. The window comes with the properties its client has set
    // so far, so that it is never seen without them (a dialog as an application window).
    void windowMapped(int id, qint64 processId, const QString &title, const QString &appId, int transientParentId,
                      const QVariantMap &properties);
    void titleChanged(int id, const QString &title);
    void appIdChanged(int id, const QString &appId);
    // An invalid value removes the property.
    void windowPropertyChanged(int id, const QString &name, const QVariant &value);
    // The window's surface or its client went away, or the client took the window's content off
    // the screen; a window that shows content again is reported anew.
    void windowUnmapped(int id);
    // A client asks for a URL to be opened (Qt's window-manager extension); longer URLs than the
    // limit, URLs without a scheme and requests beyond a client's allowance are dropped.
    void openUrlRequested(qint64 processId, const QUrl &url);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

#endif
