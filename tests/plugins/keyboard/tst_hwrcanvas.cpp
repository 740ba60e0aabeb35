/*
 * Tests QuickHwrCanvas, the handwriting canvas, with synthetic touches in a small QML scene. The
 * canvas's mask is an item whose one child covers the top-left 20 by 20 pixels. init loads a fresh
 * scene for each test function and connects the canvas's arc signals to lambdas that record them
 * as text in m_events. The tests compare that text with the expected sequence for strokes, quick
 * repeated strokes, clearing, masked touches and a second finger. drawsInk grabs the rendered
 * window and checks pixel colours, which needs real OpenGL. main sets that up from
 * QUILLET_X_DISPLAY before the application starts.
 */
#include "quickhwrcanvas.h"
#include "quickitems.h"

#include <QGuiApplication>
#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

#include <dlfcn.h>

#include <memory>

namespace {

// A canvas with a mask whose one child covers the top-left corner, as keys over the ink would.
const QByteArray Scene = "import QtQuick 2.0\n"
                         "import KeyboardTest 1.0\n"
                         "Rectangle {\n"
                         "    width: 200; height: 100; color: \"black\"\n"
                         "    Item { id: keys; anchors.fill: parent\n"
                         "        Item { x: 0; y: 0; width: 20; height: 20 } }\n"
                         "    HwrCanvas { objectName: \"canvas\"; anchors.fill: parent; mask: keys; color: \"red\" }\n"
                         "}\n";

} // namespace

// Runs under a virtual X server with software OpenGL, so the canvas really draws.
class TestHwrCanvas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void strokeSignals();
    void quickStrokesFinishInOrder();
    void clearDuringStrokeCancels();
    void maskedTouchIsLeft();
    void secondFingerIgnored();
    void drawsInk();

private:
    // Returns a copy of the recorded events.
    QStringList events() const { return m_events; }
    QQuickView *view() const { return m_view.get(); }

    std::unique_ptr<QQuickView> m_view;
    QuickHwrCanvas *m_canvas = nullptr;
    // Created once in initTestCase and used by every test function.
    QTouchDevice *m_device = nullptr;
    QStringList m_events;
};

void TestHwrCanvas::initTestCase()
{
    qmlRegisterType<QuickHwrCanvas>("KeyboardTest", 1, 0, "HwrCanvas");
    m_device = QTest::createTouchDevice();
}

void TestHwrCanvas::init()
{
    m_view = std::make_unique<QQuickView>();
    QString error;
    QVERIFY2(QuickItems::showScene(m_view.get(), Scene, QSize(200, 100), &error), qPrintable(error));
    m_canvas = qobject_cast<QuickHwrCanvas *>(QuickItems::itemNamed(m_view->contentItem(), "canvas"));
    QVERIFY(m_canvas);

    // Cleared here because the recorded text is compared whole in each test.
    m_events.clear();
    connect(m_canvas, &QuickHwrCanvas::arcStarted, this,
            [this](float x, float y) { m_events.append(QStringLiteral("start %1,%2").arg(x).arg(y)); });
    connect(m_canvas, &QuickHwrCanvas::arcPointAdded, this,
            [this](float x, float y) { m_events.append(QStringLiteral("point %1,%2").arg(x).arg(y)); });
    connect(m_canvas, &QuickHwrCanvas::arcFinished, this, [this] { m_events.append(QStringLiteral("finish")); });
    connect(m_canvas, &QuickHwrCanvas::arcCanceled, this, [this] { m_events.append(QStringLiteral("cancel")); });
}

void TestHwrCanvas::cleanup()
{
    m_view.reset();
}

void TestHwrCanvas::strokeSignals()
{
    QTest::touchEvent(view(), m_device).press(0, QPoint(40, 40));
    // The move to (42,42) is about 2.8 px from the start, so it adds no point, while the 10 px
    // move that follows does.
    QTest::touchEvent(view(), m_device).move(0, QPoint(42, 42)); // closer than the threshold
    QTest::touchEvent(view(), m_device).move(0, QPoint(50, 40));
    QTest::touchEvent(view(), m_device).release(0, QPoint(50, 40));
    // A release at the last point adds no point, only the finish.
    QCOMPARE(events(), (QStringList{"start 40,40", "point 50,40", "finish"}));
}

void TestHwrCanvas::quickStrokesFinishInOrder()
{
    // No frame comes between the strokes: each end is reported as its finger lifts.
    QTest::touchEvent(view(), m_device).press(0, QPoint(40, 40));
    QTest::touchEvent(view(), m_device).move(0, QPoint(60, 40));
    QTest::touchEvent(view(), m_device).release(0, QPoint(60, 40));
    QTest::touchEvent(view(), m_device).press(1, QPoint(100, 60));
    QTest::touchEvent(view(), m_device).move(1, QPoint(100, 80));
    QTest::touchEvent(view(), m_device).release(1, QPoint(100, 80));
    QCOMPARE(events(), (QStringList{"start 40,40", "point 60,40", "finish", "start 100,60", "point 100,80", "finish"}));
    QTest::qWait(100);
    // After frames have passed, there is still one finish per stroke, with no late duplicate.
    QCOMPARE(events().count(QStringLiteral("finish")), 2);
}

void TestHwrCanvas::clearDuringStrokeCancels()
{
    QTest::touchEvent(view(), m_device).press(0, QPoint(40, 40));
    QTest::touchEvent(view(), m_device).move(0, QPoint(60, 40));
    // Moves reach the items with the next frame.
    QTRY_COMPARE(events().size(), 2);
    m_canvas->clear();
    QTest::touchEvent(view(), m_device).release(0, QPoint(60, 40));
    // Clearing during a stroke turns its end into a cancel instead of a finish.
    QCOMPARE(events(), (QStringList{"start 40,40", "point 60,40", "cancel"}));
}

void TestHwrCanvas::maskedTouchIsLeft()
{
    // The press lands in the mask child's top-left square, so the whole stroke is ignored even
    // after it moves outside the square.
    QTest::touchEvent(view(), m_device).press(0, QPoint(10, 10));
    QTest::touchEvent(view(), m_device).move(0, QPoint(40, 40));
    QTest::touchEvent(view(), m_device).release(0, QPoint(40, 40));
    QCOMPARE(events(), QStringList());
}

void TestHwrCanvas::secondFingerIgnored()
{
    QTest::touchEvent(view(), m_device).press(0, QPoint(40, 40));
    // Finger 0 stays still while finger 1 presses, moves and lifts; nothing of finger 1 is
    // recorded.
    QTest::touchEvent(view(), m_device).move(0, QPoint(40, 40)).press(1, QPoint(150, 50));
    QTest::touchEvent(view(), m_device).move(0, QPoint(40, 40)).move(1, QPoint(150, 90));
    QTest::touchEvent(view(), m_device).move(0, QPoint(40, 40)).release(1, QPoint(150, 90));
    QTest::touchEvent(view(), m_device).move(0, QPoint(40, 70));
    QTest::touchEvent(view(), m_device).release(0, QPoint(40, 70));
    QVERIFY2(events() == (QStringList{"start 40,40", "point 40,70", "finish"}), qPrintable(events().join('|')));
}

void TestHwrCanvas::drawsInk()
{
    // Pixel checks need the OpenGL scene graph, which main sets up.
    QCOMPARE(view()->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);

    QTest::touchEvent(view(), m_device).press(0, QPoint(30, 50));
    // A straight stroke along y = 50, from x = 30 to 170 in 10 px steps.
    for (int x = 40; x <= 170; x += 10)
        QTest::touchEvent(view(), m_device).move(0, QPoint(x, 50));
    QTest::touchEvent(view(), m_device).release(0, QPoint(170, 50));
    // Gives the render loop time to draw the stroke before grabbing.
    QTest::qWait(100);

    QImage image = view()->grabWindow();
    QCOMPARE(image.size(), QSize(200, 100));
    const QColor ink = image.pixelColor(100, 50);
    // The bounds allow for blending at the stroke's edge, instead of needing pure red.
    QVERIFY2(ink.red() > 200 && ink.green() < 60, qPrintable(ink.name()));
    // Rows 10 and 90 stay black, so the ink spreads less than 40 px from the stroke.
    QCOMPARE(image.pixelColor(100, 10), QColor(Qt::black));
    QCOMPARE(image.pixelColor(100, 90), QColor(Qt::black));

    m_canvas->clear();
    QTest::qWait(100);
    image = view()->grabWindow();
    // After clear and a frame, the stroke's pixel is back to the black background.
    QCOMPARE(image.pixelColor(100, 50), QColor(Qt::black));
}

// A custom main sets the environment before QGuiApplication chooses its platform and scene graph.
int main(int argc, char **argv)
{
    // Real OpenGL on the virtual X server rather than the harness's software scene graph.
    if (!qEnvironmentVariableIsEmpty("QUILLET_X_DISPLAY")) {
        qputenv("DISPLAY", qgetenv("QUILLET_X_DISPLAY"));
        qputenv("QT_QPA_PLATFORM", "xcb");
        // Unsetting it drops any backend choice made by the harness, so the OpenGL scene graph is
        // used.
        qunsetenv("QT_QUICK_BACKEND");
        qputenv("QSG_RENDER_LOOP", "threaded");
        // Mesa reads this to render in software.
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
        // Mesa unloads its driver at exit, which leaves the leak checker with nameless frames
        // for the driver's own allocations; kept loaded, they carry the driver's name and the
        // harness's suppressions can ignore them.
        dlopen(QUILLET_MESA_SOFTWARE_DRIVER, RTLD_NOW | RTLD_NODELETE);
    }
    // Constructed only after the environment is set, since the application reads it at
    // construction.
    QGuiApplication app(argc, argv);
    TestHwrCanvas test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hwrcanvas.moc"
