/*
 * Drives PeekFilter, attached to a QQuickWindow, with scripted touch sequences and checks three
 * things: the touch events the window ends up receiving, the order of the filters' gesture
 * signals, and the last positive absoluteProgress. init builds a fresh 800x600 window with its
 * attached object and two filters before every test function, and cleanup destroys them, so no
 * state carries over. Data-driven rows are written as strings. applySetup turns "a.name=value"
 * entries into property writes before any touch, and runStep turns each step into touch events
 * sent through one QTouchEventSequence. RecordingWindow records, in order, whatever the filter
 * lets through or replays.
 */
#include "peekfilter.h"
#include "peekfilterattached.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTouchEvent>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <memory>

namespace {

// A window that records the touch events it receives: "B x,y", "U x,y+x,y", "E x,y", "C".
class RecordingWindow : public QQuickWindow
{
public:
    // One entry per touch event that reached the window, e.g. "U 4,300+400,300" for an update with
    // two points. init clears it after the window is shown.
    QStringList received;
    // Becomes the accepted flag of each touch event. sequences sets it per row, and a false value
    // shows the replay stopping after an unaccepted begin.
    bool acceptTouch = true;
    // Called after a touch begin is recorded, so a test can act in the middle of a replay.
    std::function<void()> onTouchBegin;

protected:
    // Touch events are consumed here and never reach QQuickWindow's own handling; only other event
    // types go on to it.
    bool event(QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            received.append(describe(static_cast<QTouchEvent *>(event)));
            event->setAccepted(acceptTouch);
            if (event->type() == QEvent::TouchBegin && onTouchBegin)
                onTouchBegin();
            return true;
        case QEvent::TouchCancel:
            // A cancel gets no accepted flag and no points, just "C".
            received.append(QStringLiteral("C"));
            return true;
        default:
            return QQuickWindow::event(event);
        }
    }

private:
    static QString describe(const QTouchEvent *event)
    {
        // B marks a begin, E an end, and U any other touch event passed here, which is an update.
        const char *kind = event->type() == QEvent::TouchBegin ? "B" : event->type() == QEvent::TouchEnd ? "E" : "U";
        QStringList points;
        for (const QTouchEvent::TouchPoint &point : event->touchPoints())
            points.append(QStringLiteral("%1,%2").arg(point.pos().x()).arg(point.pos().y()));
        return QStringLiteral("%1 %2").arg(QLatin1String(kind), points.join(QLatin1Char('+')));
    }
};

// Passing true creates the attached object on first access. The qobject_cast yields null if what
// comes back is not a PeekFilterAttached.
PeekFilterAttached *attachedTo(QQuickWindow *window)
{
    return qobject_cast<PeekFilterAttached *>(qmlAttachedPropertiesObject<PeekFilter>(window, true));
}

// The screen position is set equal to the window position, which matches because the window sits
// at 0,0. The start position is given separately, so a test can say where the touch began.
QTouchEvent::TouchPoint touchPoint(int id, Qt::TouchPointState state, QPointF position, QPointF start)
{
    QTouchEvent::TouchPoint point(id);
    point.setState(state);
    point.setPos(position);
    point.setScreenPos(position);
    point.setStartPos(start);
    return point;
}

} // namespace

class tst_PeekFilter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sequences_data();
    void sequences();
    void edgeSwipes_data();
    void edgeSwipes();
    void sameMillisecondIsFast();
    void zeroThreshold();
    void canceledWhileReplaying();
    void attachedObjectDestroyedFirst();
    void inheritsWindowDefaults();
    void boundaryWarnings();
    void attachingToAnItem();

private:
    void runStep(QTest::QTouchEventSequence &sequence, const QString &step);
    void applySetup(const QString &assignment);
    void record(PeekFilter *filter, const QString &name);

    // Created once in initTestCase and used by every sequence.
    QTouchDevice *m_device = nullptr;
    std::unique_ptr<RecordingWindow> m_window;
    // Nulled by attachedObjectDestroyedFirst after it deletes the object.
    PeekFilterAttached *m_attached = nullptr;
    // A QPointer, so that after the "x" step deletes filter b, the pointer is null and cleanup's
    // delete of it does nothing.
    QPointer<PeekFilter> m_a;
    QPointer<PeekFilter> m_b;
    // Signals of both filters in arrival order, as "a:started", "b:triggered" and so on.
    QStringList m_signals;
    // Zero readings are skipped, so this keeps the value from before the drop to 0 that sequences
    // expects once a gesture has ended.
    qreal m_lastAbsolute = 0;
};

void tst_PeekFilter::initTestCase()
{
    qmlRegisterType<PeekFilter>("Velmora.Quillet", 1, 0, "PeekFilter");
    // Without this, a touch the window leaves unaccepted could come back as synthesised mouse
    // events.
    QCoreApplication::setAttribute(Qt::AA_SynthesizeMouseForUnhandledTouchEvents, false);
    m_device = QTest::createTouchDevice();
    // edgeSwipes_data and the orientation set in init assume a landscape screen. A failure here in
    // initTestCase stops the whole run.
    QCOMPARE(QGuiApplication::primaryScreen()->primaryOrientation(), Qt::LandscapeOrientation);
}

// Two filters on an 800x600 window whose content orientation matches the screen: "a" on the
// left and right edges, "b" present but on no edge unless a row enables it.
void tst_PeekFilter::init()
{
    m_window = std::make_unique<RecordingWindow>();
    m_window->setGeometry(0, 0, 800, 600);
    m_attached = attachedTo(m_window.get());
    QVERIFY(m_attached);
    // With the content orientation matching the screen, the filters' own edges are the window's
    // edges.
    m_attached->setOrientation(Qt::LandscapeOrientation);
    m_a = new PeekFilter(m_window->contentItem());
    m_a->setLeftEnabled(true);
    m_a->setRightEnabled(true);
    // b gets no edges, so its signals appear only in rows that enable one.
    m_b = new PeekFilter(m_window->contentItem());
    record(m_a, QStringLiteral("a"));
    record(m_b, QStringLiteral("b"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Cleared so that nothing caused by showing the window counts as received.
    m_window->received.clear();
    m_signals.clear();
    m_lastAbsolute = 0;
}

void tst_PeekFilter::cleanup()
{
    // The filters go before the window. A filter already deleted by "x" is a null QPointer here.
    delete m_a;
    delete m_b;
    m_window.reset();
}

// Each lambda captures the filter pointer and the name by value.
void tst_PeekFilter::record(PeekFilter *filter, const QString &name)
{
    connect(filter, &PeekFilter::gestureStarted, this, [=] { m_signals.append(name + QStringLiteral(":started")); });
    connect(filter, &PeekFilter::gestureTriggered, this, [=] { m_signals.append(name + QStringLiteral(":triggered")); });
    connect(filter, &PeekFilter::gestureCanceled, this, [=] { m_signals.append(name + QStringLiteral(":canceled")); });
    connect(filter, &PeekFilter::extraGestureTriggered, this, [=] { m_signals.append(name + QStringLiteral(":extra")); });
    connect(filter, &PeekFilter::progressChanged, this, [=] {
        if (filter->absoluteProgress() > 0)
            m_lastAbsolute = filter->absoluteProgress();
    });
}

// "a.name=value" sets a property of filter a (or b), "w.name=value" one of the window's
// attached object.
void tst_PeekFilter::applySetup(const QString &assignment)
{
    // "a.leftAcceptMargin=100" splits into target "a", name "leftAcceptMargin" and value "100".
    // The value goes in as a string, and setProperty converts it to the property's type.
    const QString target = assignment.section(QLatin1Char('.'), 0, 0);
    const QString name = assignment.section(QLatin1Char('.'), 1).section(QLatin1Char('='), 0, 0);
    const QString value = assignment.section(QLatin1Char('='), 1);
    // Any target other than "a" or "b" writes to the attached object; "w" is the one used.
    QObject *object = target == QLatin1String("a") ? static_cast<QObject *>(m_a)
        : target == QLatin1String("b")             ? static_cast<QObject *>(m_b)
                                                   : static_cast<QObject *>(m_attached);
    // setProperty returns false for a name the object does not declare, so a misspelt setup fails
    // the row instead of being ignored.
    QVERIFY2(object->setProperty(name.toLatin1(), value), qPrintable(assignment));
}

// Steps: "p x y" press finger 0, "m x y" move it, "r x y" release it, "P x y" press finger 1
// beside a stationary finger 0, "M x y" move finger 0 beside a stationary finger 1, "Z x y"
// release both fingers (finger 0 at x y, finger 1 at 400 300), "n x y" a new sequence's press of finger 1 while finger 0 is
// still down (its release was lost), "R x y" release finger 1, "c" cancel, "w ms" wait,
// "x" destroy filter b.
void tst_PeekFilter::runStep(QTest::QTouchEventSequence &sequence, const QString &step)
{
    // "p 2 300" gives op "p" and the point (2,300). One-word steps such as "c" leave the point
    // null.
    const QStringList parts = step.split(QLatin1Char(' '));
    const QString op = parts.first();
    const QPoint at = parts.size() > 2 ? QPoint(parts.at(1).toInt(), parts.at(2).toInt()) : QPoint();
    // "n" and "R" build a separate sequence holding only finger 1, so finger 0 is absent from
    // those events, as if its release had been lost. The cancel is delivered synchronously, so its
    // effects are in place before the next step. An unknown step fails through QFAIL, which
    // returns only from runStep.
    if (op == QLatin1String("p"))
        sequence.press(0, at, m_window.get()).commit();
    else if (op == QLatin1String("m"))
        sequence.move(0, at, m_window.get()).commit();
    else if (op == QLatin1String("r"))
        sequence.release(0, at, m_window.get()).commit();
    else if (op == QLatin1String("P"))
        sequence.stationary(0).press(1, at, m_window.get()).commit();
    else if (op == QLatin1String("M"))
        sequence.move(0, at, m_window.get()).stationary(1).commit();
    else if (op == QLatin1String("Z"))
        sequence.release(0, at, m_window.get()).release(1, QPoint(400, 300), m_window.get()).commit();
    else if (op == QLatin1String("n"))
        QTest::touchEvent(m_window.get(), m_device).press(1, at, m_window.get()).commit();
    else if (op == QLatin1String("R"))
        QTest::touchEvent(m_window.get(), m_device).release(1, at, m_window.get()).commit();
    else if (op == QLatin1String("c"))
        QWindowSystemInterface::handleTouchCancelEvent<QWindowSystemInterface::SynchronousDelivery>(m_window.get(), m_device);
    else if (op == QLatin1String("w"))
        QTest::qWait(parts.at(1).toInt());
    else if (op == QLatin1String("x"))
        delete m_b;
    else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}

void tst_PeekFilter::sequences_data()
{
    QTest::addColumn<QStringList>("setup");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("received");
    QTest::addColumn<QStringList>("gesture");
    QTest::addColumn<qreal>("lastAbsolute");

    const QStringList none;
    // The drag distance is 10 here; the left edge strip is x < 24, the right one x >= 776.
    // Starts meant to be fast move far at once, so that only a stall of several hundred
    // milliseconds would make them slow.
    QTest::newRow("tap at the edge is replayed on release")
        << none << QStringList { "p 2 300", "r 2 300" } << true
        << QStringList { "B 2,300", "E 2,300" } << none << 0.0;
    // The press at x 400 lies in neither edge strip, so every event arrives unchanged, the update
    // included.
    QTest::newRow("tap away from the edges passes straight through")
        << none << QStringList { "p 400 300", "m 402 300", "r 402 300" } << true
        << QStringList { "B 400,300", "U 402,300", "E 402,300" } << none << 0.0;
    // After the 250 ms hold the press has been replayed; the 58-pixel move and the release then go
    // straight through without starting a gesture.
    QTest::newRow("held past the press delay is replayed, then passes through")
        << QStringList { "w.pressDelay=100" } << QStringList { "p 2 300", "w 250", "m 60 300", "r 60 300" } << true
        << QStringList { "B 2,300", "U 60,300", "E 60,300" } << none << 0.0;
    // Absolute progress 100 is the distance from the press at x 2 to x 102.
    QTest::newRow("swipe from the left short of the threshold cancels")
        << none << QStringList { "p 2 300", "m 62 300", "m 102 300", "r 102 300" } << true
        << none << QStringList { "a:started", "a:canceled" } << 100.0;
    // From x 798 to x 600 is 198 pixels, enough to trigger.
    QTest::newRow("swipe from the right past the threshold triggers")
        << none << QStringList { "p 798 300", "m 738 300", "m 600 300", "r 600 300" } << true
        << none << QStringList { "a:started", "a:triggered" } << 198.0;
    // The first move goes 18 pixels along both axes, so its direction is not along the swipe, and
    // the held events are replayed.
    QTest::newRow("diagonal start decides a non-candidate edge and is replayed")
        << none << QStringList { "p 798 300", "m 780 318", "m 700 340", "r 700 340" } << true
        << QStringList { "B 798,300", "U 780,318", "U 700,340", "E 700,340" } << none << 0.0;
    // Finger 1 arrives before the direction is decided. The captured begin and update are
    // replayed, and the two-finger events follow.
    QTest::newRow("second finger while capturing replays everything")
        << none << QStringList { "p 2 300", "m 4 300", "P 400 300", "M 60 300", "Z 60 300" } << true
        << QStringList { "B 2,300", "U 4,300", "U 4,300+400,300", "U 60,300+400,300", "E 60,300+400,300" }
        << none << 0.0;
    // The window refuses the replayed begin, so the held update and release are dropped.
    QTest::newRow("replayed touch begin not accepted ends the replay")
        << none << QStringList { "p 2 300", "m 4 300", "r 4 300" } << false
        << QStringList { "B 2,300" } << none << 0.0;
    // The only update moves 38 pixels, past the drag distance, but the release comes before the
    // gesture starts, so all three events are replayed.
    QTest::newRow("decided on the last update, released before activating: replayed")
        << none << QStringList { "p 2 300", "m 40 300", "r 40 300" } << true
        << QStringList { "B 2,300", "U 40,300", "E 40,300" } << none << 0.0;
    // Absolute progress 60 is x 62 minus the press at x 2.
    QTest::newRow("accept margin: press near the end starts the gesture")
        << QStringList { "a.leftAcceptMargin=100" } << QStringList { "p 2 550", "m 42 550", "m 62 550", "r 62 550" } << true
        << none << QStringList { "a:started", "a:canceled" } << 60.0;
    // Here the press is captured but no gesture starts, and the captured events are not replayed
    // either.
    QTest::newRow("accept margin: press in the middle is captured, no gesture")
        << QStringList { "a.leftAcceptMargin=100" } << QStringList { "p 2 300", "m 22 300", "m 62 300", "r 62 300" } << true
        << none << none << 0.0;
    QTest::newRow("reject margin: press near the end passes through")
        << QStringList { "a.leftRejectMargin=100" } << QStringList { "p 2 550", "m 22 550", "r 22 550" } << true
        << QStringList { "B 2,550", "U 22,550", "E 22,550" } << none << 0.0;
    QTest::newRow("accept margin below reject margin accepts between them")
        << QStringList { "a.leftAcceptMargin=100", "a.leftRejectMargin=200" }
        << QStringList { "p 2 150", "m 42 150", "m 62 150", "r 62 150" } << true
        << none << QStringList { "a:started", "a:canceled" } << 60.0;
    // pressDelay 5000 keeps the press held through the 400 ms wait. The drag distance is passed at
    // x 22 and progress counts from there: 122 - 22 = 100.
    QTest::newRow("slow start measures from where the drag distance was passed")
        << QStringList { "w.pressDelay=5000" } << QStringList { "p 2 300", "w 400", "m 22 300", "m 122 300", "r 122 300" } << true
        << none << QStringList { "a:started", "a:canceled" } << 100.0;
    // The same end point without the wait: progress counts from the press, 122 - 2 = 120.
    QTest::newRow("fast start includes the drag distance")
        << none << QStringList { "p 2 300", "m 62 300", "m 122 300", "r 122 300" } << true
        << none << QStringList { "a:started", "a:canceled" } << 120.0;
    // With threshold 0 the gesture triggers even though it ends only 41 pixels from the press.
    QTest::newRow("threshold 0: any movement triggers")
        << QStringList { "a.threshold=0" } << QStringList { "p 2 300", "m 42 300", "m 43 300", "r 43 300" } << true
        << none << QStringList { "a:started", "a:triggered" } << 41.0;
    // The 150 ms wait keeps the finger down past the 50 ms duration, so extra follows canceled at
    // release.
    QTest::newRow("extra gesture past its duration")
        << QStringList { "a.extraGestureThreshold=50", "a.extraGestureDuration=50" }
        << QStringList { "p 2 300", "m 62 300", "m 122 300", "w 150", "r 122 300" } << true
        << none << QStringList { "a:started", "a:canceled", "a:extra" } << 120.0;
    // Released before 5000 ms pass, so no extra.
    QTest::newRow("extra gesture released within its duration")
        << QStringList { "a.extraGestureThreshold=50", "a.extraGestureDuration=5000" }
        << QStringList { "p 2 300", "m 62 300", "m 122 300", "r 122 300" } << true
        << none << QStringList { "a:started", "a:canceled" } << 120.0;
    // b also watches the left edge, so both filters start. Deleting b mid-gesture leaves a to
    // reach 200 and trigger, and b reports no cancel.
    QTest::newRow("filter destroyed mid-gesture, the other goes on")
        << QStringList { "b.leftEnabled=true" } << QStringList { "p 2 300", "m 42 300", "m 62 300", "x", "m 202 300", "r 202 300" } << true
        << none << QStringList { "a:started", "b:started", "a:triggered" } << 200.0;
    // The cancel reaches the window as "C", while the captured events never do. The next press,
    // away from the edges, passes through.
    QTest::newRow("touch cancel while active cancels, the next press starts afresh")
        << none << QStringList { "p 2 300", "m 42 300", "m 62 300", "c", "p 400 300", "r 400 300" } << true
        << QStringList { "C", "B 400,300", "E 400,300" } << QStringList { "a:started", "a:canceled" } << 60.0;
    // The press of finger 1 ends a's gesture with a cancel and is passed through like a fresh
    // press.
    QTest::newRow("touch begin after a lost touch end while active")
        << none << QStringList { "p 2 300", "m 42 300", "m 62 300", "n 400 300", "R 400 300" } << true
        << QStringList { "B 400,300", "E 400,300" } << QStringList { "a:started", "a:canceled" } << 60.0;
    // The same while still capturing: the held events are dropped and the new press passes
    // through.
    QTest::newRow("touch begin after a lost touch end while capturing")
        << none << QStringList { "p 2 300", "m 4 300", "n 400 300", "R 400 300" } << true
        << QStringList { "B 400,300", "E 400,300" } << none << 0.0;
    QTest::newRow("press on the keyboard passes through")
        << QStringList { "w.keyboardBoundaryWidth=0", "w.keyboardBoundaryHeight=0", "w.keyboardHeight=200" }
        << QStringList { "p 2 300", "m 22 300", "r 22 300" } << true
        << QStringList { "B 2,300", "U 22,300", "E 22,300" } << none << 0.0;
    // With the attached object disabled, nothing is captured, even at the edge.
    QTest::newRow("disabled window passes everything through")
        << QStringList { "w.enabled=false" } << QStringList { "p 2 300", "m 22 300", "r 22 300" } << true
        << QStringList { "B 2,300", "U 22,300", "E 22,300" } << none << 0.0;
}

// The row numbers assume a drag distance of 10, hence the check first. Setup is applied before any
// touch, and steps stop at the first failed one, since QFAIL in runStep returns only from runStep.
void tst_PeekFilter::sequences()
{
    QFETCH(QStringList, setup);
    QFETCH(QStringList, steps);
    QFETCH(bool, accept);
    QFETCH(QStringList, received);
    QFETCH(QStringList, gesture);
    QFETCH(qreal, lastAbsolute);
    QCOMPARE(QGuiApplication::styleHints()->startDragDistance(), 10);

    for (const QString &assignment : qAsConst(setup))
        applySetup(assignment);
    m_window->acceptTouch = accept;
    QTest::QTouchEventSequence sequence = QTest::touchEvent(m_window.get(), m_device);
    for (const QString &step : qAsConst(steps)) {
        runStep(sequence, step);
        if (QTest::currentTestFailed())
            return;
    }

    QCOMPARE(m_window->received, received);
    QCOMPARE(m_signals, gesture);
    QCOMPARE(m_lastAbsolute, lastAbsolute);
    // Whatever a row did, a must end idle with progress back at 0, and the attached object must
    // not be left Active.
    QVERIFY(!m_a->isActive());
    QCOMPARE(m_a->progress(), 0.0);
    QVERIFY(m_attached->state() != PeekFilterAttached::Active);
}

// Edges are numbered 0 to 3 as left, top, right, bottom, matching the area bits 1 << edge.
// windowEdge = (filterEdge - rotation + 4) % 4. For portrait, rotation 1, the filter's top (1)
// lies on the window's left (0), and its left (0) on the window's bottom (3). There are sixteen
// rows in all.
void tst_PeekFilter::edgeSwipes_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("filterEdge");
    QTest::addColumn<int>("windowEdge");

    // The screen is landscape: content in another orientation is turned against it, and each
    // of the filter's own edges lies on the window edge that turn gives.
    const struct {
        Qt::ScreenOrientation orientation;
        const char *name;
        int rotation;
    } orientations[] = {
        { Qt::LandscapeOrientation, "landscape", 0 },
        { Qt::PortraitOrientation, "portrait", 1 },
        { Qt::InvertedLandscapeOrientation, "inverted landscape", 2 },
        { Qt::InvertedPortraitOrientation, "inverted portrait", 3 },
    };
    const char *edges[] = { "left", "top", "right", "bottom" };
    for (const auto &entry : orientations) {
        for (int filterEdge = 0; filterEdge < 4; ++filterEdge) {
            const int windowEdge = (filterEdge - entry.rotation + 4) % 4;
            QTest::addRow("%s, %s edge", entry.name, edges[filterEdge]) << int(entry.orientation) << filterEdge << windowEdge;
        }
    }
}

// Enables only one filter edge and swipes inward from the matching window edge. At gestureStarted
// it records which filter edge and which window edge the filter reported as active.
void tst_PeekFilter::edgeSwipes()
{
    QFETCH(int, orientation);
    QFETCH(int, filterEdge);
    QFETCH(int, windowEdge);

    // a's default edges are turned off so that only the row's edge can start a gesture.
    m_a->setLeftEnabled(false);
    m_a->setRightEnabled(false);
    m_attached->setOrientation(Qt::ScreenOrientation(orientation));
    m_a->setAreaEnabled(PeekFilter::Area(1 << filterEdge), true);
    PeekFilter::Area startedArea = PeekFilter::NoArea;
    bool startedOnWindowEdge = false;
    connect(m_a, &PeekFilter::gestureStarted, this, [&] {
        startedArea = m_a->leftActive() ? PeekFilter::Left : m_a->topActive() ? PeekFilter::Top
            : m_a->rightActive()                                              ? PeekFilter::Right
            : m_a->bottomActive()                                             ? PeekFilter::Bottom
                                                                              : PeekFilter::NoArea;
        // Indexed by windowEdge, in the same left, top, right, bottom order.
        const bool windowFlags[] = { m_a->windowLeftActive(), m_a->windowTopActive(), m_a->windowRightActive(),
                                     m_a->windowBottomActive() };
        startedOnWindowEdge = windowFlags[windowEdge];
    });

    // Start 5 pixels inside the window edge, halfway along it, and move 200 pixels inward.
    const QPoint starts[] = { QPoint(5, 300), QPoint(400, 5), QPoint(795, 300), QPoint(400, 595) };
    const QPoint inward[] = { QPoint(1, 0), QPoint(0, 1), QPoint(-1, 0), QPoint(0, -1) };
    const QPoint start = starts[windowEdge];
    QTest::QTouchEventSequence sequence = QTest::touchEvent(m_window.get(), m_device);
    sequence.press(0, start, m_window.get()).commit();
    // The first move of 60 pixels decides the direction; the second takes it to 200, checked as
    // absolute progress before release.
    sequence.move(0, start + inward[windowEdge] * 60, m_window.get()).commit();
    sequence.move(0, start + inward[windowEdge] * 200, m_window.get()).commit();
    QVERIFY(m_a->isActive());
    QCOMPARE(m_a->absoluteProgress(), 200.0);
    sequence.release(0, start + inward[windowEdge] * 200, m_window.get()).commit();

    QCOMPARE(int(startedArea), 1 << filterEdge);
    QVERIFY(startedOnWindowEdge);
    QCOMPARE(m_signals, QStringList({ "a:started", "a:triggered" }));
    // Captured events of a gesture that ran are never replayed.
    QVERIFY(m_window->received.isEmpty());
}

// Timestamps are the event's own: a direction decided in the press's millisecond is a flick.
void tst_PeekFilter::sameMillisecondIsFast()
{
    const QPointF start(2, 300);
    // Events are built and sent directly rather than through QTest, so every one carries timestamp
    // 5000.
    auto send = [&](QEvent::Type type, Qt::TouchPointState state, QPointF position) {
        QTouchEvent event(type, m_device, Qt::NoModifier, state, { touchPoint(0, state, position, start) });
        event.setWindow(m_window.get());
        event.setTimestamp(5000);
        QCoreApplication::sendEvent(m_window.get(), &event);
    };
    send(QEvent::TouchBegin, Qt::TouchPointPressed, start);
    send(QEvent::TouchUpdate, Qt::TouchPointMoved, QPointF(22, 300));
    send(QEvent::TouchUpdate, Qt::TouchPointMoved, QPointF(82, 300));
    QVERIFY(m_a->isActive());
    // 80 is x 82 minus the press at x 2; the drag distance is included, as for a fast start.
    QCOMPARE(m_a->absoluteProgress(), 80.0);
    send(QEvent::TouchEnd, Qt::TouchPointReleased, QPointF(82, 300));
    QCOMPARE(m_signals, QStringList({ "a:started", "a:canceled" }));
}

// Progress is a number at every step: nothing moved is 0, any movement is all the way.
void tst_PeekFilter::zeroThreshold()
{
    m_a->setThreshold(0, true);
    QTest::QTouchEventSequence sequence = QTest::touchEvent(m_window.get(), m_device);
    sequence.press(0, QPoint(2, 300), m_window.get()).commit();
    sequence.move(0, QPoint(62, 300), m_window.get()).commit();
    // Returning to the press position keeps the gesture active.
    sequence.move(0, QPoint(2, 300), m_window.get()).commit();
    QVERIFY(m_a->isActive());
    QCOMPARE(m_a->progress(), 0.0);
    sequence.move(0, QPoint(3, 300), m_window.get()).commit();
    QCOMPARE(m_a->progress(), 1.0);
    sequence.release(0, QPoint(3, 300), m_window.get()).commit();
    // Ending one pixel out still triggers.
    QCOMPARE(m_signals, QStringList({ "a:started", "a:triggered" }));
}

// A window that cancels the gesture from its touch begin stops the replay there.
void tst_PeekFilter::canceledWhileReplaying()
{
    // The cancel comes while the filter is replaying the captured begin, so the held update and
    // release are dropped.
    m_window->onTouchBegin = [this] { m_attached->cancelGesture(); };
    QTest::QTouchEventSequence sequence = QTest::touchEvent(m_window.get(), m_device);
    sequence.press(0, QPoint(2, 300), m_window.get()).commit();
    sequence.move(0, QPoint(4, 300), m_window.get()).commit();
    sequence.release(0, QPoint(4, 300), m_window.get()).commit();
    QCOMPARE(m_window->received, QStringList({ "B 2,300" }));
    QCOMPARE(m_attached->state(), PeekFilterAttached::Canceled);

    m_window->onTouchBegin = nullptr;
    // After the cancel, the next press passes straight through, and the state reads PassThrough.
    sequence.press(0, QPoint(400, 300), m_window.get()).commit();
    QCOMPARE(m_window->received, QStringList({ "B 2,300", "B 400,300" }));
    QCOMPARE(m_attached->state(), PeekFilterAttached::PassThrough);
    sequence.release(0, QPoint(400, 300), m_window.get()).commit();
}

// Deletes the attached object before a filter is changed and destroyed; the test passes if both
// calls complete. The filters from init also outlive it until cleanup.
void tst_PeekFilter::attachedObjectDestroyedFirst()
{
    auto *filter = new PeekFilter(m_window->contentItem());
    delete m_attached;
    m_attached = nullptr;
    filter->setThreshold(50, true);
    delete filter;
}

// A threshold set on the filter wins over the window's. Filters without one follow the attached
// object's values, both now and after later changes.
void tst_PeekFilter::inheritsWindowDefaults()
{
    m_a->setThreshold(80, true);
    m_attached->setThreshold(200);
    m_attached->setBoundaryWidth(40);
    QCOMPARE(m_a->threshold(), 80.0);
    QCOMPARE(m_b->threshold(), 200.0);
    QCOMPARE(m_b->boundaryWidth(), 40.0);
    // Read back as 40 without ever being set, following boundaryWidth.
    QCOMPARE(m_attached->keyboardBoundaryWidth(), 40.0);
    m_a->resetThreshold();
    QCOMPARE(m_a->threshold(), 200.0);
    m_attached->setThreshold(150);
    QCOMPARE(m_a->threshold(), 150.0);

    // Default accept margins follow the window; explicit ones stay.
    m_b->setTopAcceptMargin(30);
    // Default margins follow the new size: left takes the height, 500, and top the width, 700.
    // QTRY is used because the resize is applied asynchronously.
    m_window->resize(700, 500);
    QTRY_COMPARE(m_b->leftAcceptMargin(), 500.0);
    QCOMPARE(m_b->topAcceptMargin(), 30.0);
    m_b->resetTopAcceptMargin();
    QCOMPARE(m_b->topAcceptMargin(), 700.0);
}

// Each setter that leaves a keyboard boundary larger than the boundary logs a warning. The values
// are stored anyway, as the final reads show.
void tst_PeekFilter::boundaryWarnings()
{
    QTest::ignoreMessage(QtWarningMsg, "keyboardBoundaryWidth > boundaryWidth is unsupported. keyboardBoundaryWidth will be ignored.");
    m_attached->setKeyboardBoundaryWidth(30);
    QTest::ignoreMessage(QtWarningMsg, "keyboardBoundaryHeight > boundaryWidth is unsupported. keyboardBoundaryHeight will be ignored.");
    m_attached->setKeyboardBoundaryHeight(30);
    QTest::ignoreMessage(QtWarningMsg, "boundaryWidth < keyboardBoundaryWidth is unsupported. keyboardBoundaryWidth will be ignored.");
    m_attached->setBoundaryWidth(20);
    QTest::ignoreMessage(QtWarningMsg, "boundaryHeight < keyboardBoundaryHeight is unsupported. keyboardBoundaryHeight will be ignored.");
    m_attached->setBoundaryHeight(20);
    QCOMPARE(m_attached->keyboardBoundaryWidth(), 30.0);
    QCOMPARE(m_b->boundaryWidth(), 20.0);
}

// An attached object is made only for windows. For an item, the lookup yields null and an info
// message is logged.
void tst_PeekFilter::attachingToAnItem()
{
    QQuickItem item;
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("PeekFilter can only be attached to a Window\\.$"));
    QVERIFY(!qmlAttachedPropertiesObject<PeekFilter>(&item, true));
}

QTEST_MAIN(tst_PeekFilter)

#include "tst_peekfilter.moc"
