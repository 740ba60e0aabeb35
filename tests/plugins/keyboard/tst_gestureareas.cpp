/*
 * Tests the keyboard's swipe and close gesture areas with synthetic mouse input. initTestCase
 * registers both areas under a test QML module. init loads a fresh 400 by 400 scene for each test
 * function and finds the two areas by object name, and cleanup destroys the scene. The swipe rows
 * check the direction, the amount and whether the area holds the mouse grab after a path of moves.
 * They also check that the amount and progress are reset on release. Further tests narrow the
 * allowed directions in the middle of a gesture and check the close area's trigger rules.
 */
#include "quickclosegesturearea.h"
#include "quickitems.h"
#include "swipegesturearea.h"

#include <QQuickView>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// A QVector<QPoint> data column needs a registered metatype.
Q_DECLARE_METATYPE(QVector<QPoint>)

namespace {

// A gesture area filling the window over a key that takes presses, as in the keyboard.
const QByteArray Scene = "import QtQuick 2.0\n"
                         "import KeyboardTest 1.0\n"
                         "Item {\n"
                         "    width: 400; height: 400\n"
                         "    SwipeGestureArea {\n"
                         "        objectName: \"swipe\"; x: 0; y: 0; width: 400; height: 200\n"
                         "        MouseArea { objectName: \"swipeKey\"; x: 10; y: 10; width: 380; height: 180 }\n"
                         "    }\n"
                         "    CloseGestureArea {\n"
                         "        objectName: \"close\"; threshold: 30; x: 0; y: 200; width: 400; height: 200\n"
                         "        MouseArea { anchors.fill: parent }\n"
                         "    }\n"
                         "}\n";

} // namespace

class TestGestureAreas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void swipe_data();
    void swipe();
    void disallowingCancels();
    void closeGesture();

private:
    // Reset in cleanup, so each test function gets new items. m_swipe and m_close point into this
    // scene and are valid only between init and cleanup.
    std::unique_ptr<QQuickView> m_view;
    SwipeGestureArea *m_swipe = nullptr;
    QuickCloseGestureArea *m_close = nullptr;
};

void TestGestureAreas::initTestCase()
{
    // Registration must happen before init loads the scene that uses these type names.
    qmlRegisterType<SwipeGestureArea>("KeyboardTest", 1, 0, "SwipeGestureArea");
    qmlRegisterType<QuickCloseGestureArea>("KeyboardTest", 1, 0, "CloseGestureArea");
}

void TestGestureAreas::init()
{
    m_view = std::make_unique<QQuickView>();
    QString error;
    QVERIFY2(QuickItems::showScene(m_view.get(), Scene, QSize(400, 400), &error), qPrintable(error));
    m_swipe = qobject_cast<SwipeGestureArea *>(QuickItems::itemNamed(m_view->contentItem(), "swipe"));
    m_close = qobject_cast<QuickCloseGestureArea *>(QuickItems::itemNamed(m_view->contentItem(), "close"));
    // qobject_cast yields null if a name finds an item of another type, so this also checks the
    // types.
    QVERIFY(m_swipe && m_close);
}

void TestGestureAreas::cleanup()
{
    m_view.reset();
}

void TestGestureAreas::swipe_data()
{
    // A bitmask of SwipeGestureArea directions; 0 allows none.
    QTest::addColumn<int>("allowed");
    QTest::addColumn<QVector<QPoint>>("path");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("amount");
    QTest::addColumn<bool>("inProgress");

    // Moves after the grab reach the area through its own handlers and keep the swipe going.
    QTest::newRow("allowed left takes the grab")
        << int(SwipeGestureArea::DirectionLeft) << QVector<QPoint>{{200, 100}, {170, 100}, {160, 100}, {150, 100}}
        << int(SwipeGestureArea::DirectionLeft) << -20 << true;
    // Starts with a 30 px move up, to 120; the amount is then counted from there, so 90 - 120 =
    // -30.
    QTest::newRow("allowed up takes the grab")
        << int(SwipeGestureArea::DirectionUp) << QVector<QPoint>{{200, 150}, {200, 120}, {200, 90}}
        << int(SwipeGestureArea::DirectionUp) << -30 << true;
    // Moves right 30, then 25 more: the direction and amount of 25 are reported, but no grab is
    // taken.
    QTest::newRow("not allowed reports without grab")
        << 0 << QVector<QPoint>{{200, 100}, {230, 100}, {255, 100}}
        << int(SwipeGestureArea::DirectionRight) << 25 << false;
    // The first move is 25 px right and 30 px down, yet the gesture is read as horizontal; 235 -
    // 225 gives an amount of 10.
    QTest::newRow("diagonal is horizontal")
        << int(SwipeGestureArea::DirectionRight | SwipeGestureArea::DirectionDown)
        << QVector<QPoint>{{200, 100}, {225, 130}, {235, 140}}
        << int(SwipeGestureArea::DirectionRight) << 10 << true;
    // Starts left at 170, then ends at 190, so the direction becomes right with 190 - 170 = 20.
    QTest::newRow("moving back turns left to right")
        << int(SwipeGestureArea::DirectionLeft) << QVector<QPoint>{{200, 100}, {170, 100}, {150, 100}, {190, 100}}
        << int(SwipeGestureArea::DirectionRight) << 20 << true;
    QTest::newRow("moving back turns down to up")
        << 0 << QVector<QPoint>{{200, 50}, {200, 80}, {200, 70}}
        << int(SwipeGestureArea::DirectionUp) << -10 << false;
    // Moves of at most 15 px horizontally and 10 px vertically stay under the start thresholds,
    // unlike the 25 and 30 px first moves of the other rows.
    QTest::newRow("below thresholds nothing starts")
        << int(SwipeGestureArea::DirectionLeft) << QVector<QPoint>{{200, 100}, {185, 90}, {190, 110}}
        << int(SwipeGestureArea::DirectionLeft) << 0 << false;
}

void TestGestureAreas::swipe()
{
    QFETCH(int, allowed);
    QFETCH(QVector<QPoint>, path);
    QFETCH(int, direction);
    QFETCH(int, amount);
    QFETCH(bool, inProgress);

    m_swipe->setAllowedDirections(allowed);
    QSignalSpy amountChanged(m_swipe, &SwipeGestureArea::swipeAmountChanged);
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, path.first());
    for (int i = 1; i < path.size(); ++i)
        QTest::mouseMove(m_view.get(), path.at(i));

    QCOMPARE(int(m_swipe->direction()), direction);
    QCOMPARE(m_swipe->swipeAmount(), amount);
    QCOMPARE(m_swipe->gestureInProgress(), inProgress);
    // The area holds the grab exactly when a gesture is in progress.
    QCOMPARE(m_view->mouseGrabberItem() == m_swipe, inProgress);
    // The move that starts a gesture sets the amount to zero, so the amount can only change from
    // the second move on.
    QCOMPARE(amountChanged.isEmpty(), path.size() < 3 || amount == 0);

    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, path.last());
    QCOMPARE(m_swipe->swipeAmount(), 0);
    QCOMPARE(m_swipe->gestureInProgress(), false);
    // Release resets the amount and progress but keeps the last direction.
    QCOMPARE(int(m_swipe->direction()), direction);
    QVERIFY(m_view->mouseGrabberItem() != m_swipe);
}

void TestGestureAreas::disallowingCancels()
{
    m_swipe->setAllowedDirections(SwipeGestureArea::DirectionLeft | SwipeGestureArea::DirectionRight);
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
    QTest::mouseMove(m_view.get(), QPoint(170, 100));
    QTest::mouseMove(m_view.get(), QPoint(160, 100));
    QVERIFY(m_swipe->gestureInProgress());

    QSignalSpy progress(m_swipe, &SwipeGestureArea::gestureInProgressChanged);
    // Dropping left while a left swipe runs cancels it with one progress change, a zero amount and
    // the grab released.
    m_swipe->setAllowedDirections(SwipeGestureArea::DirectionRight);
    QCOMPARE(progress.count(), 1);
    QCOMPARE(m_swipe->gestureInProgress(), false);
    QCOMPARE(m_swipe->swipeAmount(), 0);
    QVERIFY(m_view->mouseGrabberItem() != m_swipe);

    // The cancelled press is not followed any more.
    QTest::mouseMove(m_view.get(), QPoint(100, 100));
    // The amount stays 0 even after a 60 px move further left.
    QCOMPARE(m_swipe->swipeAmount(), 0);
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
}

void TestGestureAreas::closeGesture()
{
    QSignalSpy triggered(m_close, &QuickCloseGestureArea::triggered);

    // A quick flick triggers once per press.
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 220));
    // 20 px down is still under the scene's 30 px threshold.
    QTest::mouseMove(m_view.get(), QPoint(200, 240));
    QCOMPARE(triggered.count(), 0);
    QTest::mouseMove(m_view.get(), QPoint(200, 260));
    QTest::mouseMove(m_view.get(), QPoint(200, 300));
    // Both later moves pass the threshold, but only one trigger is counted for the press.
    QCOMPARE(triggered.count(), 1);
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 300));

    // Upwards does nothing; nor does a drag that passes the threshold too late.
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 350));
    QTest::mouseMove(m_view.get(), QPoint(200, 250));
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 250));
    QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 220));
    // Waits past MaximumDuration, so the 80 px move below comes too late to trigger.
    QTest::qWait(QuickCloseGestureArea::MaximumDuration + 100);
    QTest::mouseMove(m_view.get(), QPoint(200, 300));
    QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 300));
    // Still the single trigger from the first press.
    QCOMPARE(triggered.count(), 1);
}

QTEST_MAIN(TestGestureAreas)
#include "tst_gestureareas.moc"
