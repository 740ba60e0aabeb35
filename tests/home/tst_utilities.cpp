// The small QML utility types: the latch, the multi-finger drag driven by real touch events in a
// window, the camera key against a mock resource manager, and remote actions reaching a mock
// service.
#include "dbusmock.h"
#include "latch.h"
#include "multipointtouchdrag.h"
#include "remoteaction.h"
#include "resourceset.h"
#include "shutterkeyhandler.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QtTest>

namespace {

// Records the events that reach an object, after every filter installed before it.
class EventRecorder : public QObject
{
public:
    // Touch and key event types in arrival order. All other event types are ignored.
    QList<QEvent::Type> types;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            types.append(event->type());
            break;
        default:
            break;
        }
        // Never filters, so recording changes nothing for the window or for filters later in the
        // chain.
        return false;
    }
};

// Something key events are sent to.
class KeyTarget : public QObject
{
public:
    // Counts only the key events that reached the object, that is, those no filter consumed.
    int keys = 0;

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            ++keys;
            // Accepted, so key events stop here.
            return true;
        }
        return QObject::event(event);
    }
};

// Maps recorded types to the words used in drag_data's passed column. Key events become "other".
QString typeNames(const QList<QEvent::Type> &types)
{
    QStringList names;
    for (QEvent::Type type : types) {
        switch (type) {
        case QEvent::TouchBegin: names.append("begin"); break;
        case QEvent::TouchUpdate: names.append("update"); break;
        case QEvent::TouchEnd: names.append("end"); break;
        case QEvent::TouchCancel: names.append("cancel"); break;
        default: names.append("other"); break;
        }
    }
    return names.join(' ');
}

const QString ResourceService = QStringLiteral("org.velmoraos.resource");

} // namespace

class tst_Utilities : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void latch_data();
    void latch();

    void drag_data();
    void drag();
    void cancelEndsTheDragOnce();
    void disabledDragRejects();

    void cameraKeyWithoutResourceManager();
    void cameraKey_data();
    void cameraKey();
    void lostCameraKeyPasses();

    void remoteActionReachesTheService();

private:
    bool startResourceManager(DBusMock *manager);
    void sendCameraKey(QObject *target, QEvent::Type type, bool autoRepeat = false);

    QTouchDevice *m_touch = nullptr;
};

void tst_Utilities::initTestCase()
{
    // One touch device serves every drag test.
    m_touch = QTest::createTouchDevice();
}

// Steps: "1"/"0" write the value, "|" completes the component, "r" resets; `values` is the value
// after each step.
void tst_Utilities::latch_data()
{
    QTest::addColumn<bool>("latchOn");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("values");

    QTest::newRow("follows before completion") << true << "1 0 1 0 |" << "1 0 1 0 0";
    // Once complete, a true latch holds the first true it sees: after "| 1" the value stays 1
    // through the later writes of 0.
    QTest::newRow("holds true once complete") << true << "| 1 0 1 0" << "0 1 1 1 1";
    QTest::newRow("value reached before completion holds") << true << "1 | 0" << "1 1 1";
    QTest::newRow("false latch holds false") << false << "1 | 0 1" << "1 1 0 0";
    QTest::newRow("false latch complete at false") << false << "| 1 0" << "0 0 0";
    // Reset takes a false latch back to false: "1 |" leaves it at 1, then r gives 0.
    QTest::newRow("reset of a false latch") << false << "1 | r" << "1 1 0";
    // Reset sets a true latch to true, and a later write of 0 cannot undo it.
    QTest::newRow("reset of a true latch") << true << "| r 0" << "0 1 1";
}

void tst_Utilities::latch()
{
    QFETCH(bool, latchOn);
    QFETCH(QString, steps);
    QFETCH(QString, values);

    Latch latch;
    // classBegin comes before any property is set, as it would under a QML engine, so the latch
    // treats itself as still loading until componentComplete.
    latch.classBegin();
    latch.setLatchOn(latchOn);
    QCOMPARE(latch.value(), false);
    QSignalSpy changed(&latch, &Latch::valueChanged);
    QStringList seen;
    bool last = latch.value();
    int expectedSignals = 0;
    for (const QString &step : steps.split(' ')) {
        if (step == "|")
            latch.componentComplete();
        else if (step == "r")
            latch.reset();
        else
            latch.setValue(step == "1");
        if (latch.value() != last)
            ++expectedSignals;
        last = latch.value();
        seen.append(latch.value() ? "1" : "0");
    }
    QCOMPARE(seen.join(' '), values);
    QCOMPARE(changed.count(), expectedSignals); // a signal for every change, none without one
}

// A frame is a space-separated list of points "<op><id>:<x>,<y>" with op p(ress), m(ove),
// s(tationary) or r(elease); `states` is the recogniser's state after each frame, `passed` the
// touch events that got past it, `delta` the final progress.
void tst_Utilities::drag_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<QString>("passed");
    QTest::addColumn<double>("delta"); // in pixels of the window's extent
    QTest::addColumn<bool>("increasing");

    const int portrait = Qt::PortraitOrientation;
    const int landscape = Qt::LandscapeOrientation;
    const int vertical = MultiPointTouchDrag::Vertical;
    const int horizontal = MultiPointTouchDrag::Horizontal;
    const QString press3 = "p0:100,500 p1:200,500 p2:300,500";
    const int idle = MultiPointTouchDrag::Idle;
    const int rejected = MultiPointTouchDrag::Rejected;
    const int tracking = MultiPointTouchDrag::Tracking;
    const int active = MultiPointTouchDrag::Active;

    // The first move of 30 px exceeds the 20 px threshold and activates the drag. Delta counts
    // from that point: 470 to 410 is 60 px. Becoming active cancels the touch for the window,
    // giving "begin cancel".
    QTest::newRow("three fingers up")
        << portrait << vertical
        << QStringList { press3, "m0:100,470 m1:200,470 m2:300,470", "m0:100,440 m1:200,440 m2:300,440",
                         "m0:100,410 m1:200,410 m2:300,410" }
        << QList<int> { tracking, active, active, active } << "begin cancel" << 60.0 << true;
    // Releasing every finger returns the drag to Idle and resets delta to 0, so the row is not
    // increasing.
    QTest::newRow("three fingers down, then lifted")
        << portrait << vertical
        << QStringList { press3, "m0:100,530 m1:200,530 m2:300,530", "m0:100,560 m1:200,560 m2:300,560",
                         "r0:100,560 r1:200,560 r2:300,560" }
        << QList<int> { tracking, active, active, idle } << "begin cancel" << 0.0 << false;
    // A fourth finger at the start rejects the gesture, and its touch events keep passing to the
    // window as updates.
    QTest::newRow("four fingers at the begin")
        << portrait << vertical
        << QStringList { press3 + " p3:400,500", "m0:100,470 m1:200,470 m2:300,470 m3:400,470" }
        << QList<int> { rejected, rejected } << "begin update" << 0.0 << false;
    // Two fingers moving 21 px pass the 20 px threshold before the third finger arrives, so the
    // gesture is rejected and stays rejected.
    QTest::newRow("two fingers beyond the threshold, then a third")
        << portrait << vertical
        << QStringList { "p0:100,500 p1:200,500", "m0:100,479 m1:200,479",
                         "s0:100,479 s1:200,479 p2:300,500", "m0:100,450 m1:200,450 m2:300,470" }
        << QList<int> { tracking, rejected, rejected, rejected } << "begin update update update" << 0.0 << false;
    // A move of exactly 20 px is not beyond the threshold. Tracking survives, and the third finger
    // makes the drag active.
    QTest::newRow("two fingers at the threshold, then a third")
        << portrait << vertical
        << QStringList { "p0:100,500 p1:200,500", "m0:100,480 m1:200,480", "s0:100,480 s1:200,480 p2:300,500" }
        << QList<int> { tracking, tracking, active } << "begin update cancel" << 0.0 << false;
    QTest::newRow("lifted while tracking")
        << portrait << vertical << QStringList { press3, "r0:100,500 r1:200,500 r2:300,500" }
        << QList<int> { tracking, idle } << "begin end" << 0.0 << false;
    // In landscape the vertical drag runs along x, with right as forward. 110 to 140 gives 30 px
    // over the 500 px width.
    QTest::newRow("landscape, vertical: right is forward")
        << landscape << vertical
        << QStringList { press3, "m0:110,500 m1:210,500 m2:310,500", "m0:140,500 m1:240,500 m2:340,500" }
        << QList<int> { tracking, active, active } << "begin cancel" << 30.0 << true;
    // Horizontal in portrait: moving left is negative, so -30 px over the 500 px width is -0.06.
    QTest::newRow("portrait, horizontal: left is back")
        << portrait << horizontal
        << QStringList { press3, "m0:90,500 m1:190,500 m2:290,500", "m0:60,500 m1:160,500 m2:260,500" }
        << QList<int> { tracking, active, active } << "begin cancel" << -30.0 << false;
    // A 30 px vertical step still activates the drag, but for a horizontal drag it adds nothing,
    // leaving delta at 0.
    QTest::newRow("portrait, horizontal: vertical steps add nothing")
        << portrait << horizontal
        << QStringList { press3, "m0:100,490 m1:200,490 m2:300,490", "m0:100,460 m1:200,460 m2:300,460" }
        << QList<int> { tracking, active, active } << "begin cancel" << 0.0 << false;
}

void tst_Utilities::drag()
{
    QFETCH(int, orientation);
    QFETCH(int, direction);
    QFETCH(QStringList, frames);
    QFETCH(QList<int>, states);
    QFETCH(QString, passed);
    QFETCH(double, delta);
    QFETCH(bool, increasing);

    QQuickWindow window;
    // 500 by 1000 keeps the extents simple. Portrait divides by the height, 1000, and landscape by
    // the width, 500.
    window.resize(500, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    EventRecorder recorder;
    window.installEventFilter(&recorder); // before the drag's filter: sees what the drag lets pass

    MultiPointTouchDrag drag;
    drag.setOrientation(Qt::ScreenOrientation(orientation));
    drag.setDirection(MultiPointTouchDrag::Direction(direction));
    drag.setParentItem(window.contentItem());
    QCOMPARE(drag.threshold(), 2.0f * QGuiApplication::styleHints()->startDragDistance());
    QCOMPARE(drag.threshold(), 20.0f); // the frames above are drawn for this
    QSignalSpy activeChanged(&drag, &MultiPointTouchDrag::activeChanged);

    QList<int> seen;
    for (const QString &frame : frames) {
        QTest::QTouchEventSequence sequence = QTest::touchEvent(&window, m_touch);
        for (const QString &point : frame.split(' ')) {
            const QChar op = point.at(0);
            // The id sits between the op letter and the colon. The coordinates follow the colon.
            const int id = point.mid(1, point.indexOf(':') - 1).toInt();
            const QStringList xy = point.mid(point.indexOf(':') + 1).split(',');
            const QPoint position(xy.at(0).toInt(), xy.at(1).toInt());
            if (op == 'p')
                sequence.press(id, position, &window);
            else if (op == 'm')
                sequence.move(id, position, &window);
            else if (op == 's')
                sequence.stationary(id);
            else
                sequence.release(id, position, &window);
        }
        // commit sends the whole frame as one touch event. The state is sampled straight after it.
        sequence.commit();
        seen.append(drag.state());
    }
    QCOMPARE(seen, states);
    QCOMPARE(typeNames(recorder.types), passed);
    QCOMPARE(drag.window()->height(), 1000);
    const int extent = orientation == Qt::PortraitOrientation ? window.height() : window.width();
    // delta is a fraction of the extent, so the pixel column is divided first; for example, 60 px
    // in portrait is 0.06.
    QVERIFY2(qAbs(drag.delta() - delta / extent) < 1e-6, qPrintable(QString::number(drag.delta())));
    QCOMPARE(drag.deltaIncreasing(), increasing);
    // activeChanged fires once on becoming active and once more on leaving. Rows that end active
    // expect 1, rows that leave active expect 2, and rows never active expect 0.
    QCOMPARE(activeChanged.count(), states.contains(MultiPointTouchDrag::Active) ? (states.last() == MultiPointTouchDrag::Active ? 1 : 2) : 0);
}

void tst_Utilities::cancelEndsTheDragOnce()
{
    QQuickWindow window;
    window.resize(500, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MultiPointTouchDrag drag;
    drag.setParentItem(window.contentItem());
    QSignalSpy activeChanged(&drag, &MultiPointTouchDrag::activeChanged);
    QSignalSpy deltaChanged(&drag, &MultiPointTouchDrag::deltaChanged);

    QTest::touchEvent(&window, m_touch).press(0, QPoint(100, 500)).press(1, QPoint(200, 500)).press(2, QPoint(300, 500));
    QTest::touchEvent(&window, m_touch).move(0, QPoint(100, 450)).move(1, QPoint(200, 450)).move(2, QPoint(300, 450));
    // Steps of 50 px are well past the 20 px threshold, so the drag is active and has moved
    // forward.
    QTest::touchEvent(&window, m_touch).move(0, QPoint(100, 400)).move(1, QPoint(200, 400)).move(2, QPoint(300, 400));
    QVERIFY(drag.active());
    QVERIFY(drag.delta() > 0);
    QCOMPARE(activeChanged.count(), 1);

    // The cancel carries no points. It alone must end the drag and reset delta to 0.
    QTouchEvent cancel(QEvent::TouchCancel, m_touch);
    QCoreApplication::sendEvent(&window, &cancel);
    QVERIFY(!drag.active());
    QCOMPARE(drag.delta(), 0.0f);
    QCOMPARE(activeChanged.count(), 2);
    const int deltas = deltaChanged.count();
    // A second cancel arrives when the drag is already reset and must emit nothing further.
    QTouchEvent again(QEvent::TouchCancel, m_touch);
    QCoreApplication::sendEvent(&window, &again);
    QCOMPARE(activeChanged.count(), 2);
    QCOMPARE(deltaChanged.count(), deltas);
}

void tst_Utilities::disabledDragRejects()
{
    QQuickWindow window;
    window.resize(500, 1000);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    MultiPointTouchDrag drag;
    drag.setParentItem(window.contentItem());
    drag.setEnabled(false);
    // Disabling alone moves the state to Rejected, before any touch arrives.
    QCOMPARE(drag.state(), MultiPointTouchDrag::Rejected);
    QTest::touchEvent(&window, m_touch).press(0, QPoint(100, 500)).press(1, QPoint(200, 500)).press(2, QPoint(300, 500));
    QTest::touchEvent(&window, m_touch).move(0, QPoint(100, 450)).move(1, QPoint(200, 450)).move(2, QPoint(300, 450));
    QVERIFY(!drag.active());
    // All fingers are lifted so the next sequence starts fresh after re-enabling.
    QTest::touchEvent(&window, m_touch).release(0, QPoint(100, 450)).release(1, QPoint(200, 450)).release(2, QPoint(300, 450));

    drag.setEnabled(true);
    // Re-enabling brings the drag back to Idle, ready to track again.
    QCOMPARE(drag.state(), MultiPointTouchDrag::Idle);
    QTest::touchEvent(&window, m_touch).press(0, QPoint(100, 500)).press(1, QPoint(200, 500)).press(2, QPoint(300, 500));
    QTest::touchEvent(&window, m_touch).move(0, QPoint(100, 450)).move(1, QPoint(200, 450)).move(2, QPoint(300, 450));
    QVERIFY(drag.active());
}

bool tst_Utilities::startResourceManager(DBusMock *manager)
{
    // Each step runs only if the one before succeeded. Acquire answers true to a string,
    // string-list and boolean call, the arguments cameraKey checks. Release takes and returns
    // nothing.
    return manager->start(ResourceService, ResourcePolicy::ResourceSet::path(), ResourcePolicy::ResourceSet::interface())
        && manager->addMethod(ResourcePolicy::ResourceSet::path(), ResourcePolicy::ResourceSet::interface(),
                              "Acquire", "sasb", "b", "ret = True")
        && manager->addMethod(ResourcePolicy::ResourceSet::path(), ResourcePolicy::ResourceSet::interface(),
                              "Release", "", "", "");
}

void tst_Utilities::sendCameraKey(QObject *target, QEvent::Type type, bool autoRepeat)
{
    // autoRepeat marks the event as a repeat of a key still held.
    QKeyEvent key(type, Qt::Key_Camera, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(target, &key);
}

void tst_Utilities::cameraKeyWithoutResourceManager()
{
    // No resource manager is on the bus, so the grant never comes and the handler must leave
    // camera keys alone.
    ShutterKeyHandler handler;
    handler.setEnabled(true);
    KeyTarget target;
    sendCameraKey(&target, QEvent::KeyPress);
    sendCameraKey(&target, QEvent::KeyRelease);
    QCOMPARE(target.keys, 2); // untouched: the key was never granted
    QVERIFY(!handler.resourcesGranted());
}

// Steps: "p"/"r" press and release, "P"/"R" auto-repeated ones, "e"/"d" enable and disable,
// "w" waits for a hold or twice the hold time; `holds` is how many pressAndHold() came.
void tst_Utilities::cameraKey_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("holds");

    QTest::newRow("held while enabled") << "e p w r" << 1;
    QTest::newRow("released early") << "e p r w" << 0;
    QTest::newRow("disabled") << "p w r" << 0;
    QTest::newRow("disabled while held") << "e p d w r" << 0;
    // Repeated releases and presses between the real press and the wait neither cancel nor restart
    // the hold.
    QTest::newRow("auto-repeat keeps the hold") << "e p R P R w r" << 1;
    // A hold starts only from a press that is not an auto-repeat.
    QTest::newRow("auto-repeat does not start a hold") << "e P w R" << 0;
}

void tst_Utilities::cameraKey()
{
    QFETCH(QString, steps);
    QFETCH(int, holds);

    DBusMock manager(DBusMock::SystemBus);
    QVERIFY(startResourceManager(&manager));
    ShutterKeyHandler handler;
    // A 300 ms hold. Each w step waits at most 600 ms, twice the hold.
    handler.setHoldInterval(300);
    QTRY_VERIFY(handler.resourcesGranted());
    const auto calls = manager.calls(ResourcePolicy::ResourceSet::path());
    // Exactly one Acquire, made at construction without any key being pressed.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().first, QStringLiteral("Acquire"));
    QCOMPARE(calls.first().second, (QVariantList { "event", QStringList { "SnapButton" }, true }));

    QSignalSpy held(&handler, &ShutterKeyHandler::pressAndHold);
    KeyTarget target;
    for (const QString &step : steps.split(' ')) {
        if (step == "e" || step == "d")
            handler.setEnabled(step == "e");
        else if (step == "w")
            held.wait(600);
        else
            sendCameraKey(&target, step.compare("p", Qt::CaseInsensitive) == 0 ? QEvent::KeyPress : QEvent::KeyRelease,
                          step == "P" || step == "R");
    }
    QCOMPARE(held.count(), holds);
    QCOMPARE(target.keys, 0); // every camera key event consumed

    // Other keys pass through untouched, even while resources are granted.
    KeyTarget other;
    QKeyEvent volume(QEvent::KeyPress, Qt::Key_VolumeUp, Qt::NoModifier);
    QCoreApplication::sendEvent(&other, &volume);
    QCOMPARE(other.keys, 1);
}

void tst_Utilities::lostCameraKeyPasses()
{
    DBusMock manager(DBusMock::SystemBus);
    QVERIFY(startResourceManager(&manager));
    auto handler = std::make_unique<ShutterKeyHandler>();
    QTRY_VERIFY(handler->resourcesGranted());

    // Lost from the manager withdraws the grant, after which camera keys reach the target again.
    QVERIFY(manager.emitSignal(ResourcePolicy::ResourceSet::path(), ResourcePolicy::ResourceSet::interface(), "Lost",
                               "", {}));
    QTRY_VERIFY(!handler->resourcesGranted());
    KeyTarget target;
    sendCameraKey(&target, QEvent::KeyPress);
    QCOMPARE(target.keys, 1);

    // After Granted, the release is consumed once more, so the count stays at 1.
    QVERIFY(manager.emitSignal(ResourcePolicy::ResourceSet::path(), ResourcePolicy::ResourceSet::interface(), "Granted",
                               "", {}));
    QTRY_VERIFY(handler->resourcesGranted());
    sendCameraKey(&target, QEvent::KeyRelease);
    QCOMPARE(target.keys, 1);

    // Given back when the handler goes.
    handler.reset();
    // The most recent recorded call must be Release.
    QTRY_COMPARE(manager.calls(ResourcePolicy::ResourceSet::path()).constLast().first, QStringLiteral("Release"));
}

void tst_Utilities::remoteActionReachesTheService()
{
    DBusMock service(DBusMock::SessionBus);
    QVERIFY(service.start("org.example.Gallery", "/gallery", "org.example.Gallery"));
    QVERIFY(service.addMethod("/gallery", "org.example.Gallery", "Show", "sib", "", ""));

    RemoteAction action;
    // The call reaches the mock asynchronously, hence the polling below.
    action.invoke("org.example.Gallery", "/gallery", "org.example.Gallery", "Show", { "album", 7, true });
    QList<QPair<QString, QVariantList>> calls;
    // calls is reassigned on each poll, so the list checked afterwards is the last one read.
    QTRY_VERIFY((calls = service.calls("/gallery")).size() == 1);
    QCOMPARE(calls.first().first, QStringLiteral("Show"));
    QCOMPARE(calls.first().second, (QVariantList { "album", 7, true }));
}

QTEST_MAIN(tst_Utilities)
#include "tst_utilities.moc"
