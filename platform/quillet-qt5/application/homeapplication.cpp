#include "homeapplication.h"

#include "homewindow.h"
#include "launcheritem.h"
#include "notificationmanager.h"
#include "qmlpath.h"
#include "quilletcompositor.h"
#include "quilletcompositorwindow.h"
#include "quilletsettings.h"
#include "usbmodeselector.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlContext>
#include <QScreen>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml>
#include <QQuickItemGrabResult>
#include <QTimer>
#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcHome, "org.velmoraos.quillet.home", QtWarningMsg)
constexpr int GrabTimeoutMs = 5000;
} // namespace

HomeApplication::HomeApplication(int &argc, char **argv, const QString &qmlPath)
    : QGuiApplication(argc, argv)
    , m_qtChildren(children())
    , m_engine(std::make_unique<QQmlEngine>())
    , m_usbModeSelector(new USBModeSelector(this))
{
    // Launcher items reach the home documents only through other objects (roles, arguments, lists
    // such as a switcher's excluded items); QML takes a list of them once it knows the type.
    // Documents never create one, so it has no name.
    static const int launcherItemType = qmlRegisterAnonymousType<LauncherItem>("QuilletQt5", 1);
    Q_UNUSED(launcherItemType)
    // Likewise the compositor's windows, which its signals and windowForId() hand to documents.
    static const int windowType = qmlRegisterAnonymousType<QuilletCompositorWindow>("QuilletQt5", 1);
    Q_UNUSED(windowType)
    connect(m_engine.get(), &QQmlEngine::quit, this, &QGuiApplication::quit);
    m_engine->rootContext()->setContextProperty(QStringLiteral("usbModeSelector"), m_usbModeSelector);
    NotificationManager::instance(true);
    QuilletSettings::instance();
    if (!qmlPath.isEmpty())
        setQmlPath(qmlPath);
}

HomeApplication::~HomeApplication()
{
    // Agents and window owners may still use the engine while they go. The objects Qt itself
    // parented to the application (its event dispatcher among them) stay for Qt to remove.
    for (;;) {
        const QObjectList current = children();
        auto own = std::find_if(current.cbegin(), current.cend(),
                                [this](QObject *child) { return !m_qtChildren.contains(child); });
        if (own == current.cend())
            break;
        delete *own;
    }
    delete m_mainWindow;
    m_engine.reset();
}

HomeApplication *HomeApplication::instance()
{
    return qobject_cast<HomeApplication *>(QCoreApplication::instance());
}

QQmlEngine *HomeApplication::engine() const
{
    return m_engine.get();
}

void HomeApplication::setCompositorPath(const QString &path)
{
    if (m_compositorPath == path && m_compositorRoot)
        return;
    m_compositorPath = path;
    QuilletCompositor *compositor = QuilletCompositor::instance();
    if (!compositor)
        compositor = new QuilletCompositor(this);
    // Clients are served wherever the home window reaches a real display; platforms without one
    // (offscreen, minimal) keep a compositor without clients.
    const QString platform = platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")
        && !compositor->startServer(mainWindowInstance()))
        qCWarning(lcHome) << "The compositor serves no Wayland clients";

    delete m_compositorRoot;
    if (!QmlPath::isLoadable(QUrl(path))) {
        qCWarning(lcHome) << "Errors while loading the compositor document" << path
                          << QList<QQmlError> { HomeWindow::notLoadableError(QUrl(path)) };
        return;
    }
    // Every home document reaches the compositor as "compositor": the home window's switcher
    // shows and activates the windows the compositor document lays out.
    m_engine->rootContext()->setContextProperty(QStringLiteral("compositor"), compositor);
    auto *context = new QQmlContext(m_engine->rootContext(), compositor);
    QQmlComponent component(m_engine.get(), QUrl(path), QQmlComponent::PreferSynchronous);
    m_compositorRoot = component.create(context);
    if (!m_compositorRoot) {
        qCWarning(lcHome) << "Errors while loading the compositor document" << path << component.errors();
        return;
    }
    m_compositorRoot->setParent(compositor);
    // The compositor's scene is the home window's: a visual root joins it, to show the client
    // windows the compositor places in it; where it stacks is the document's own choice.
    if (auto *item = qobject_cast<QQuickItem *>(m_compositorRoot))
        item->setParentItem(mainWindowInstance()->contentItem());
}

QString HomeApplication::compositorPath() const
{
    return m_compositorPath;
}

void HomeApplication::setQmlPath(const QString &path)
{
    m_qmlPath = path;
    HomeWindow *window = mainWindowInstance();
    window->setSource(QUrl(path));
    if (window->hasErrors())
        qCWarning(lcHome) << "Errors while loading the home window document" << path << window->errors();
}

QString HomeApplication::qmlPath() const
{
    return m_qmlPath;
}

HomeWindow *HomeApplication::mainWindowInstance()
{
    if (!m_mainWindow) {
        m_mainWindow = new HomeWindow;
        m_mainWindow->setTitle(QStringLiteral("Home"));
        // Seldom hidden, and then soon back: its scene stays ready.
        m_mainWindow->setPersistentSceneGraph(true);
        m_mainWindow->setPersistentOpenGLContext(true);
        // The home screen covers the screen even where nothing enforces full-screen windows.
        if (QScreen *screen = primaryScreen())
            m_mainWindow->setGeometry(QRect(QPoint(0, 0), screen->size()));
    }
    return m_mainWindow;
}

bool HomeApplication::takeScreenshot(const QString &path)
{
    if (!m_mainWindow || !m_mainWindow->contentItem())
        return false;

    // Grab the scene itself: a window grab gives nothing on platforms without a frame buffer.
    QQuickItem *scene = m_mainWindow->contentItem();
    const QSize size = m_mainWindow->size().isEmpty() ? scene->size().toSize() : m_mainWindow->size();
    if (size.isEmpty())
        return false;
    QSharedPointer<QQuickItemGrabResult> grab = scene->grabToImage(size);
    if (!grab)
        return false;
    QEventLoop loop;
    connect(grab.data(), &QQuickItemGrabResult::ready, &loop, &QEventLoop::quit);
    QTimer::singleShot(GrabTimeoutMs, &loop, &QEventLoop::quit);
    if (grab->image().isNull())
        loop.exec();
    const QImage image = grab->image();
    if (image.isNull()) {
        qCWarning(lcHome) << "Could not grab the home window for a screenshot";
        return false;
    }

    // NewOnly creates the file exclusively, so neither an existing file nor a link is written through.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCWarning(lcHome) << "Cannot create the screenshot file" << path << file.errorString();
        return false;
    }
    QImageWriter writer(&file, QFileInfo(path).suffix().toLower().toLatin1());
    if (!writer.write(image)) {
        qCWarning(lcHome) << "Cannot write the screenshot" << path << writer.errorString();
        file.remove();
        return false;
    }
    return true;
}
