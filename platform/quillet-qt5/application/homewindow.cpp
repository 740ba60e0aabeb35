#include "homewindow.h"

#include "homeapplication.h"
#include "qmlpath.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <qpa/qplatformnativeinterface.h>

QQmlError HomeWindow::notLoadableError(const QUrl &source)
{
    // The engine would resolve a relative URL against the working directory.
    QQmlError error;
    error.setUrl(source);
    error.setDescription(QStringLiteral("Not loading \"%1\": documents are loaded only by absolute URL")
                             .arg(source.toString()));
    return error;
}

QQmlEngine *HomeWindow::sharedEngine()
{
    if (HomeApplication *application = HomeApplication::instance())
        return application->engine();
    static QPointer<QQmlEngine> fallback;
    if (!fallback)
        fallback = new QQmlEngine(QCoreApplication::instance());
    return fallback;
}

HomeWindow::HomeWindow(QWindow *parent)
    : QQuickWindow(parent)
    , m_context(new QQmlContext(sharedEngine()->rootContext(), this))
{
    // A hidden window gives back its scene graph and its graphics context, and with them its
    // render thread: the shell's windows spend most of their life hidden. The home window keeps
    // its own (the application object says so).
    setPersistentSceneGraph(false);
    setPersistentOpenGLContext(false);
    // The size signals come also while the window is hidden, unlike resize events.
    connect(this, &QWindow::widthChanged, this, &HomeWindow::fitRootItem);
    connect(this, &QWindow::heightChanged, this, &HomeWindow::fitRootItem);
}

HomeWindow::~HomeWindow()
{
    delete m_rootObject;
}

QQmlEngine *HomeWindow::engine() const
{
    return m_context->engine();
}

QString HomeWindow::category() const
{
    return m_category;
}

void HomeWindow::setCategory(const QString &category)
{
    if (m_category == category)
        return;
    m_category = category;
    applyCategory();
    emit categoryChanged();
}

void HomeWindow::applyCategory()
{
    // The platform window carries the property to the compositor; it exists once the window has
    // been created, so showEvent() applies it again.
    QPlatformNativeInterface *native = QGuiApplication::platformNativeInterface();
    if (native && handle())
        native->setWindowProperty(handle(), QStringLiteral("CATEGORY"), m_category);
}

void HomeWindow::setWindowTitle(const QString &title)
{
    setTitle(title);
}

QString HomeWindow::windowTitle() const
{
    return title();
}

void HomeWindow::setContextProperty(const QString &name, const QVariant &value)
{
    m_context->setContextProperty(name, value);
}

void HomeWindow::setContextProperty(const QString &name, QObject *object)
{
    m_context->setContextProperty(name, object);
}

void HomeWindow::setSource(const QUrl &source)
{
    delete m_rootObject;
    m_errors.clear();
    m_source = source;
    if (!QmlPath::isLoadable(source)) {
        m_errors.append(notLoadableError(source));
        return;
    }

    QQmlComponent component(engine(), source, QQmlComponent::PreferSynchronous);
    if (component.isError()) {
        m_errors = component.errors();
        return;
    }
    QObject *object = component.beginCreate(m_context);
    if (!object) {
        m_errors = component.errors();
        return;
    }
    m_rootObject = object;
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        item->setParentItem(contentItem());
        item->setParent(contentItem());
    } else {
        object->setParent(this);
    }
    component.completeCreate();
    m_errors = component.errors();
    fitRootItem();
}

QUrl HomeWindow::source() const
{
    return m_source;
}

QObject *HomeWindow::rootObject() const
{
    return m_rootObject;
}

bool HomeWindow::hasErrors() const
{
    return !m_errors.isEmpty();
}

QList<QQmlError> HomeWindow::errors() const
{
    return m_errors;
}

void HomeWindow::showEvent(QShowEvent *event)
{
    QQuickWindow::showEvent(event);
    applyCategory();
}

void HomeWindow::fitRootItem()
{
    if (auto *item = qobject_cast<QQuickItem *>(m_rootObject.data()))
        item->setSize(size());
}
