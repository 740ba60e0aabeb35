/*
 * Tests HomeApplication, QmlPath lookup, HomeWindow loading and errors, screenshots and
 * CloseEventEater. A hand-written main builds one HomeApplication before running the tests, so
 * every slot shares its engine and main window. initTestCase registers a counting singleton and
 * adds two fixture QML directories in order, which gives the first directory priority in lookups.
 * The slots depend on their order: setCompositorPathCreatesTheCompositor expects no compositor
 * yet, and takeScreenshotRefuses reuses the main window loaded earlier. After the tests, main
 * checks through EngineWitness that the engine was still alive when the application deleted its
 * children.
 */
#include "closeeventeater.h"
#include "homeapplication.h"
#include "homewindow.h"
#include "notificationmanager.h"
#include "qmlpath.h"
#include "quilletcompositor.h"
#include "testenvironment.h"
#include "usbmodeselector.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

namespace {

// Builds an absolute path under the source tree, where the fixture QML directories live.
QString qmlDirectory(const QString &name)
{
    return TestEnvironment::sourceDirectory() + QStringLiteral("/tests/platform/quillet-qt5/qml/") + name;
}

// Counts calls to the Shared singleton factory. A value of 1 after two windows proves they share
// the singleton.
int s_sharedCreated = 0;

} // namespace

class tst_HomeApplication : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void applicationHoldsSelectorAndManager();
    void qmlPathResolves_data();
    void qmlPathResolves();
    void qmlPathIgnoresMissingDirectories();
    void setQmlPathLoadsTheHomeWindow();
    void setCompositorPathCreatesTheCompositor();
    void takeScreenshotWritesTheScene();
    void takeScreenshotRefuses_data();
    void takeScreenshotRefuses();
    void windowsHaveOwnContextsAndShareSingletons();
    void sourceErrorsAreReported();
    void closeEventEaterKeepsTheWindow();
};

void tst_HomeApplication::initTestCase()
{
    // The object is parented to the engine, so the engine owns and deletes it.
    qmlRegisterSingletonType<QObject>("test.home", 1, 0, "Shared", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
        ++s_sharedCreated;
        return new QObject(engine);
    });
    // Order matters here: the first directory is searched before the second.
    QmlPath::append(qmlDirectory("first"));
    QmlPath::append(qmlDirectory("second"));
}

void tst_HomeApplication::applicationHoldsSelectorAndManager()
{
    HomeApplication *application = HomeApplication::instance();
    QVERIFY(application);
    // The selector is reached as a context property on the engine's root context.
    auto *selector = application->engine()->rootContext()->contextProperty("usbModeSelector").value<QObject *>();
    QVERIFY(qobject_cast<USBModeSelector *>(selector));
    QVERIFY(NotificationManager::instance(false));
}

void tst_HomeApplication::qmlPathResolves_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QUrl>("expected");

    // main.qml exists in both directories, so the first directory's copy is returned.
    QTest::newRow("in both: the first wins") << "main.qml" << QUrl::fromLocalFile(qmlDirectory("first/main.qml"));
    QTest::newRow("in the second only") << "window.qml" << QUrl::fromLocalFile(qmlDirectory("second/window.qml"));
    // A file found nowhere still resolves to an absolute URL in the first directory, so the
    // failure shows up only when it is loaded.
    QTest::newRow("nowhere: absolute in the first, failing to load")
        << "system/Missing.qml" << QUrl::fromLocalFile(qmlDirectory("first/system/Missing.qml"));
}

void tst_HomeApplication::qmlPathResolves()
{
    QFETCH(QString, relative);
    QFETCH(QUrl, expected);
    QCOMPARE(QmlPath::to(relative), expected);
    QCOMPARE(QmlPath::to(relative).isRelative(), expected.isRelative());
}

void tst_HomeApplication::qmlPathIgnoresMissingDirectories()
{
    const QStringList before = QmlPath::directories();
    // The message patterns are matched exactly. An empty path is printed as "". Neither call may
    // change the directory list.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Not adding a missing QML directory: \"\"$"));
    QmlPath::append(QString());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Not adding a missing QML directory: .*/missing\"$"));
    QmlPath::append(qmlDirectory("missing"));
    QCOMPARE(QmlPath::directories(), before);
}

void tst_HomeApplication::setQmlPathLoadsTheHomeWindow()
{
    HomeApplication *application = HomeApplication::instance();
    // setQmlPath takes the URL as a string and loads the main window. Calling mainWindowInstance
    // again must return the same window.
    application->setQmlPath(QmlPath::to("main.qml").toString());
    HomeWindow *window = application->mainWindowInstance();
    QVERIFY(!window->hasErrors());
    QVERIFY(window->rootObject());
    QCOMPARE(window->rootObject()->objectName(), QStringLiteral("home"));
    QCOMPARE(application->mainWindowInstance(), window);
}

void tst_HomeApplication::setCompositorPathCreatesTheCompositor()
{
    QVERIFY(!QuilletCompositor::instance());
    HomeApplication *application = HomeApplication::instance();
    // The compositor ends up parented to the application. The root object of compositor.qml is
    // found among the compositor's children by its "seen" property, which must point back at the
    // compositor.
    application->setCompositorPath(QmlPath::to("compositor.qml").toString());
    QuilletCompositor *compositor = QuilletCompositor::instance();
    QVERIFY(compositor);
    QCOMPARE(compositor->parent(), application);
    const QObjectList children = compositor->children();
    auto root = std::find_if(children.cbegin(), children.cend(),
                             [](QObject *child) { return child->metaObject()->indexOfProperty("seen") >= 0; });
    QVERIFY(root != children.cend());
    QCOMPARE((*root)->property("seen").value<QObject *>(), compositor);
}

void tst_HomeApplication::takeScreenshotWritesTheScene()
{
    HomeApplication *application = HomeApplication::instance();
    application->setQmlPath(QmlPath::to("main.qml").toString());
    HomeWindow *window = application->mainWindowInstance();
    // A 120x80 window whose centre pixel (60, 40) is expected to be red in the saved image.
    window->setGeometry(0, 0, 120, 80);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    const QString path = TestEnvironment::makeScratchDirectory("shots") + "/shot.png";
    QVERIFY(application->takeScreenshot(path));
    QImage image(path);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), QSize(120, 80));
    QCOMPARE(image.pixelColor(60, 40), QColor(Qt::red));
}

void tst_HomeApplication::takeScreenshotRefuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("existingTarget");

    // existingTarget says whether something must still exist at the path after the refusal. It is
    // true only where the test puts a file or link there beforehand.
    QTest::newRow("missing directory") << "missing/shot.png" << false;
    QTest::newRow("existing file") << "existing.png" << true;
    QTest::newRow("link to a file") << "link.png" << true;
    QTest::newRow("unknown format") << "shot.unknown" << false;
}

void tst_HomeApplication::takeScreenshotRefuses()
{
    QFETCH(QString, name);
    QFETCH(bool, existingTarget);

    HomeApplication *application = HomeApplication::instance();
    HomeWindow *window = application->mainWindowInstance();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    const QString directory = TestEnvironment::makeScratchDirectory("refused");
    const QString target = directory + "/target.txt";
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
    }
    const QString path = directory + '/' + name;
    if (name == QLatin1String("existing.png"))
        QVERIFY(QFile::copy(target, path));
    if (name == QLatin1String("link.png"))
        QVERIFY(QFile::link(target, path));

    QVERIFY(!application->takeScreenshot(path));
    // isSymLink is tested too, so a link still counts as present even if exists() does not see it.
    QCOMPARE(QFileInfo::exists(path) || QFileInfo(path).isSymLink(), existingTarget);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep"));

    // A path under /proc is refused as well.
    QVERIFY(!application->takeScreenshot("/proc/quillet-shot.png"));
}

void tst_HomeApplication::windowsHaveOwnContextsAndShareSingletons()
{
    HomeWindow first;
    HomeWindow second;
    // Each window gets its own value for the same context property name, yet both load the same
    // file.
    first.setContextProperty("windowValue", QStringLiteral("one"));
    second.setContextProperty("windowValue", QStringLiteral("two"));
    first.setSource(QmlPath::to("window.qml"));
    second.setSource(QmlPath::to("window.qml"));
    QVERIFY2(!first.hasErrors(), qPrintable(first.errors().value(0).toString()));
    QVERIFY(!second.hasErrors());
    QCOMPARE(first.rootObject()->property("value").toString(), QStringLiteral("one"));
    QCOMPARE(second.rootObject()->property("value").toString(), QStringLiteral("two"));
    QCOMPARE(first.rootObject()->property("shared").value<QObject *>(), second.rootObject()->property("shared").value<QObject *>());
    QCOMPARE(s_sharedCreated, 1);
    // Both windows use the application's engine, which is why the singleton is created only once.
    QCOMPARE(first.engine(), HomeApplication::instance()->engine());

    // The root item follows the window's size.
    first.resize(300, 200);
    // The root item is resized with the window, so a 300x200 window gives a 300x200 item.
    QCOMPARE(qobject_cast<QQuickItem *>(first.rootObject())->size(), QSizeF(300, 200));
}

void tst_HomeApplication::sourceErrorsAreReported()
{
    HomeWindow window;
    window.setSource(QmlPath::to("broken.qml"));
    // A broken file leaves errors and no root object. Loading a good file afterwards clears both.
    QVERIFY(window.hasErrors());
    QVERIFY(!window.errors().isEmpty());
    QVERIFY(!window.rootObject());

    window.setSource(QmlPath::to("main.qml"));
    QVERIFY(!window.hasErrors());
    QVERIFY(window.rootObject());

    window.setSource(QUrl("nowhere.qml"));
    QVERIFY(window.hasErrors());
    QVERIFY(!window.rootObject());

    // A relative URL is never resolved against the working directory, even where it holds one.
    const QString workingDirectory = QDir::currentPath();
    // The working directory is changed to one that does contain main.qml. Even so, "main.qml",
    // "file:main.qml" and an empty URL must all fail with the absolute-URL message.
    QVERIFY(QDir::setCurrent(qmlDirectory("first")));
    for (const QUrl &relative : { QUrl("main.qml"), QUrl("file:main.qml"), QUrl() }) {
        window.setSource(relative);
        QVERIFY(window.hasErrors());
        QVERIFY(window.errors().first().description().contains("documents are loaded only by absolute URL"));
        QVERIFY(!window.rootObject());
    }
    // Restores the working directory so that later relative paths are not affected.
    QVERIFY(QDir::setCurrent(workingDirectory));
}

void tst_HomeApplication::closeEventEaterKeepsTheWindow()
{
    HomeWindow guarded;
    CloseEventEater eater;
    guarded.installEventFilter(&eater);
    HomeWindow plain;
    for (HomeWindow *window : { &guarded, &plain }) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Synchronous delivery handles the close event before the loop moves on, so visibility can
        // be checked straight away.
        QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(window);
    }
    QVERIFY(guarded.isVisible());
    QVERIFY(!plain.isVisible());
}

// Records whether the engine is still there when the application deletes its children.
class EngineWitness : public QObject
{
public:
    using QObject::QObject;
    // Runs while the application deletes its children, and records whether its engine still exists
    // at that moment.
    ~EngineWitness() override { engineAlive = HomeApplication::instance() && HomeApplication::instance()->engine(); }
    // Static, so the result outlives both this object and the application.
    static bool engineAlive;
};
bool EngineWitness::engineAlive = false;

int main(int argc, char **argv)
{
    int status = 0;
    {
        // The inner scope destroys the application, and with it the witness, before the check
        // below runs.
        HomeApplication application(argc, argv);
        new EngineWitness(&application);
        tst_HomeApplication test;
        status = QTest::qExec(&test, argc, argv);
    }
    if (!EngineWitness::engineAlive) {
        // Turns a teardown-order failure into a nonzero exit status even when every test passed.
        qWarning("FAIL: the application deleted its children after its engine");
        return 1;
    }
    return status;
}

#include "tst_homeapplication.moc"
