// A small Qt application for the compositor tests: one raster window with a title, an
// application id and optionally a cover-action window property. It serves the cover action's
// D-Bus method and prints each call as "triggered <method> <argument>", and prints "active" and
// "inactive" as its window gains and loses the keyboard focus, and "pressed" for a mouse press.
//   qtclient --app-id ID --title TITLE [--service NAME --cover-action VALUE] [--dialog] [--open-url URL]
//            [--category CATEGORY]
// With --dialog it also shows a second window, transient for the first, once the first is active
// (in front); with --open-url (which may be repeated) it asks the platform to open each URL once
// its window shows; with --category it sets the window's category before the window first shows.
// Lines on standard input: "quit" ends the application as its user would, closing its windows;
// "menu" opens a popup menu over the main window and "dismiss" closes it.
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QUrl>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>
#include <qpa/qplatformnativeinterface.h>

namespace {

class CoverActions : public QObject
{
    Q_OBJECT

public slots:
    void nextTrack(int argument) { report("nextTrack", argument); }
    void previousTrack(int argument) { report("previousTrack", argument); }

private:
    static void report(const char *method, int argument)
    {
        std::printf("triggered %s %d\n", method, argument);
        std::fflush(stdout);
    }
};

class Window : public QRasterWindow
{
protected:
    // Qt's Wayland client may deliver an expose event queued before the compositor closed the
    // window after its platform window is gone; painting it then dereferences that window.
    void exposeEvent(QExposeEvent *event) override
    {
        if (handle())
            QRasterWindow::exposeEvent(event);
    }

    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor("#3070a0")); }
    void mousePressEvent(QMouseEvent *) override
    {
        std::printf("pressed\n");
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption appId("app-id", "", "id");
    const QCommandLineOption title("title", "", "title");
    const QCommandLineOption service("service", "", "name");
    const QCommandLineOption coverAction("cover-action", "", "value");
    const QCommandLineOption dialog("dialog");
    const QCommandLineOption openUrl("open-url", "", "url");
    const QCommandLineOption category("category", "", "category");
    parser.addOptions({ appId, title, service, coverAction, dialog, openUrl, category });
    parser.process(app);
    QGuiApplication::setDesktopFileName(parser.value(appId));

    CoverActions actions;
    if (parser.isSet(service)) {
        const QString name = parser.value(service);
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QString path = QLatin1Char('/') + QString(name).replace(QLatin1Char('.'), QLatin1Char('/'));
        if (!bus.registerService(name) || !bus.registerObject(path, &actions, QDBusConnection::ExportAllSlots))
            return 2;
    }

    Window window;
    window.setTitle(parser.value(title));
    window.resize(320, 240);
    QObject::connect(&window, &QWindow::activeChanged, &window, [&window] {
        std::printf("%s\n", window.isActive() ? "active" : "inactive");
        std::fflush(stdout);
    });
    if (parser.isSet(category)) {
        // Before the window first shows, as a system dialog sets its kind.
        window.create();
        QGuiApplication::platformNativeInterface()->setWindowProperty(window.handle(), QStringLiteral("CATEGORY"),
                                                                      parser.value(category));
    }
    window.show();
    Window dialogWindow;
    if (parser.isSet(dialog)) {
        // Once the main window is in front, as an application opens a dialog.
        QObject::connect(&window, &QWindow::activeChanged, &dialogWindow, [&, opened = false]() mutable {
            if (!window.isActive() || opened)
                return;
            opened = true;
            dialogWindow.setTransientParent(&window);
            dialogWindow.setTitle(QStringLiteral("Dialog"));
            dialogWindow.resize(200, 100);
            dialogWindow.show();
        });
    }
    if (parser.isSet(coverAction)) {
        // Set once the window exists on the compositor's side, as an application updates its cover.
        QTimer::singleShot(200, &window, [&] {
            QGuiApplication::platformNativeInterface()->setWindowProperty(
                window.handle(), QStringLiteral("_APP_COVER_ACTION"), parser.value(coverAction));
        });
    }
    if (parser.isSet(openUrl))
        QTimer::singleShot(200, &window, [&] {
            const QStringList urls = parser.values(openUrl);
            for (const QString &url : urls)
                QDesktopServices::openUrl(QUrl(url));
        });
    Window menu;
    menu.setFlag(Qt::Popup);
    menu.setTransientParent(&window);
    menu.resize(120, 160);
    menu.setPosition(window.position() + QPoint(40, 30));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64] = {};
        const ssize_t length = ::read(STDIN_FILENO, line, sizeof line - 1);
        const QByteArray command = QByteArray(line, int(qMax<ssize_t>(length, 0))).trimmed();
        if (length <= 0)
            input.setEnabled(false);
        else if (command == "quit")
            QGuiApplication::quit();
        else if (command == "menu")
            menu.show();
        else if (command == "dismiss")
            menu.hide();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "qtclient.moc"
