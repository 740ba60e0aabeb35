#ifndef QUILLETCOMPOSITOR_H
#define QUILLETCOMPOSITOR_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QUrl>

class QuilletCompositorWindow;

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
    void unlockScreenRequested();
    // The display was switched off (MCE's "display_status_ind" with "off").
    void displayOff();
    void openUrlRequested(const QUrl &url, const ContentAction::Action &defaultAction,
                          const QList<ContentAction::Action> &actions);

private slots:
    void handleDisplayStatus(const QString &status);

private:
    QMap<int, QuilletCompositorWindow *> m_windows;
    QList<int> m_order;
};

#endif
