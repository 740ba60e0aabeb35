#ifndef QUILLETCOMPOSITOR_H
#define QUILLETCOMPOSITOR_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QUrl>

class QQuickWindow;
class QuilletCompositorWindow;
class QuilletWaylandServer;

namespace ContentAction {
class Action;
}

// The compositor of the home process: it keeps the windows of the clients, tells the shell when
// the display goes off, and relays requests to open a URL. instance() is null until one exists.
class QuilletCompositor : public QObject
{
    Q_OBJECT

public:
    explicit QuilletCompositor(QObject *parent = nullptr);
    ~QuilletCompositor() override;

    static QuilletCompositor *instance();

    Q_INVOKABLE QuilletCompositorWindow *windowForId(int id) const;
    // Every window id, in the order the windows appeared.
    QList<int> windowIds() const;

    // Serves real Wayland clients, showing them on the window's screen; their top-level windows
    // become compositor windows, and processes started from then on are its clients. False when
    // no socket could be opened.
    bool startServer(QQuickWindow *window);
    // The socket's name under XDG_RUNTIME_DIR, empty without a server.
    QByteArray socketName() const;

    // Operations on a client's window; false when there is no such window or its client cannot
    // be asked. Raising and lowering restack the window's view among its siblings.
    Q_INVOKABLE bool closeWindow(int id);
    Q_INVOKABLE bool focusWindow(int id);
    Q_INVOKABLE void raiseWindow(int id);
    Q_INVOKABLE void lowerWindow(int id);
    // Brings a client's window to the front: the shell shows it (windowActivated) and it gets the
    // keyboard focus. False when there is no such window.
    Q_INVOKABLE bool activateWindow(int id);

    // Adds a window the compositor now shows (it takes ownership) and announces it.
    void addWindow(QuilletCompositorWindow *window);
    // Announces a window's removal, then deletes it.
    void removeWindow(int id);

public slots:
    // Asks the shell to bring up the unlock screen.
    void showUnlockScreen();

signals:
    void windowAdded(QuilletCompositorWindow *window);
    void windowRemoved(QuilletCompositorWindow *window);
    void windowActivated(QuilletCompositorWindow *window);
    void unlockScreenRequested();
    // The display was switched off (MCE's "display_status_ind" with "off").
    void displayOff();
    void openUrlRequested(const QUrl &url, const ContentAction::Action &defaultAction,
                          const QList<ContentAction::Action> &actions);

private slots:
    void handleDisplayStatus(const QString &status);

private:
    void handleClientWindowMapped(int id, qint64 processId, const QString &title, const QString &appId,
                                  int transientParentId, const QVariantMap &properties);
    void handleClientWindowProperty(int id, const QString &name, const QVariant &value);
    void handleClientOpenUrl(const QUrl &url);

    QuilletWaylandServer *m_server = nullptr;
    QMap<int, QuilletCompositorWindow *> m_windows;
    QList<int> m_order;
};

#endif
