#ifndef HOMEAPPLICATION_H
#define HOMEAPPLICATION_H

#include <QGuiApplication>
#include <QPointer>
#include <QUrl>
#include <memory>

class HomeWindow;
class QQmlEngine;
class QuilletCompositor;
class USBModeSelector;

// The application object of the home process. It owns the QML engine that every HomeWindow of
// the process shares (its root context holds "usbModeSelector"), the home window, and the
// compositor once setCompositorPath() was called. The notification manager exists from
// construction on. When it is destroyed it deletes its children first, while the engine is still
// there for them.
class HomeApplication : public QGuiApplication
{
    Q_OBJECT

public:
    HomeApplication(int &argc, char **argv, const QString &qmlPath = QString());
    ~HomeApplication() override;

    static HomeApplication *instance();

    QQmlEngine *engine() const;

    // Creates the compositor (when there is none), starts serving Wayland clients on a real
    // display, and loads its QML document, which sees it as
    // the context property "compositor".
    void setCompositorPath(const QString &path);
    QString compositorPath() const;

    // Loads the home window's document at once.
    void setQmlPath(const QString &path);
    QString qmlPath() const;

    // The home window, created on first use.
    HomeWindow *mainWindowInstance();

    // Renders the home window's scene into an image file, the format taken from the suffix. The
    // file is created anew: an existing file or a link at the path makes it fail.
    bool takeScreenshot(const QString &path);

private:
    const QObjectList m_qtChildren;
    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<HomeWindow> m_mainWindow;
    QPointer<QObject> m_compositorRoot;
    USBModeSelector *m_usbModeSelector;
    QString m_compositorPath;
    QString m_qmlPath;
};

#endif
