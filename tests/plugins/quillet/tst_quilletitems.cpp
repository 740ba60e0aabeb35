/*
 * Exercises the Quillet item types: pixel alignment of positions under several device pixel
 * ratios, the focus-scope variant, StackItem reordering and its first/last queries, and
 * ItemStateUpdateBatcher folding requests into one stateUpdate per rendered frame. Each data
 * function builds rows that its paired test reads by column name. The pixel test changes the
 * primary screen's scale factor and sets it back to 1 after its checks.
 */
#include "itemstateupdatebatcher.h"
#include "pixelalignedfocusscope.h"
#include "pixelaligneditem.h"
#include "stackitem.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>
#include <private/qhighdpiscaling_p.h>

class tst_QuilletItems : public QObject
{
    Q_OBJECT

private slots:
    void pixelAlignment_data();
    void pixelAlignment();
    void focusScope();
    void stackOperations_data();
    void stackOperations();
    void lastItemAfter();
    void oneStateUpdatePerFrame();
};

void tst_QuilletItems::pixelAlignment_data()
{
    QTest::addColumn<qreal>("devicePixelRatio");
    QTest::addColumn<qreal>("x");
    QTest::addColumn<qreal>("expected");

    // The fractional ratios make a whole device pixel differ from a whole logical unit, yet the
    // expected values are the same for every ratio.
    const qreal ratios[] = { 1, 1.5, 2, 2.25 };
    for (qreal ratio : ratios) {
        QTest::addRow("dpr %g, 10.4", ratio) << ratio << 10.4 << 10.0;
        QTest::addRow("dpr %g, 10.5", ratio) << ratio << 10.5 << 11.0;
        // Halves round toward positive infinity: 10.5 goes up to 11 but -10.5 goes up to -10.
        QTest::addRow("dpr %g, -10.5", ratio) << ratio << -10.5 << -10.0;
        QTest::addRow("dpr %g, 7.6", ratio) << ratio << 7.6 << 8.0;
        // A value this close to a whole number is left exactly as given rather than snapped.
        QTest::addRow("dpr %g, within tolerance", ratio) << ratio << 12.000001 << 12.000001;
    }
}

// Whatever the display's pixel ratio, the item lands on a whole logical position and observers
// only ever see that position; the size is left alone.
void tst_QuilletItems::pixelAlignment()
{
    QFETCH(qreal, devicePixelRatio);
    QFETCH(qreal, x);
    QFETCH(qreal, expected);

    QScreen *screen = QGuiApplication::primaryScreen();
    QHighDpiScaling::setScreenFactor(screen, devicePixelRatio);
    QQuickWindow window;
    window.resize(200, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Confirms the factor reached the window, so the rows do not all silently run at ratio 1.
    QCOMPARE(window.devicePixelRatio(), devicePixelRatio);

    PixelAlignedItem item;
    item.setParentItem(window.contentItem());
    // The fractional size is checked below to stay untouched.
    item.setSize(QSizeF(10.25, 20.5));
    QList<qreal> seenX;
    QList<qreal> seenY;
    // Each lambda records the position at signal time, so an emission carrying an unrounded value
    // would add a wrong entry.
    connect(&item, &QQuickItem::xChanged, this, [&] { seenX.append(item.x()); });
    connect(&item, &QQuickItem::yChanged, this, [&] { seenY.append(item.y()); });

    item.setPosition(QPointF(x, x));
    QCOMPARE(item.x(), expected);
    QCOMPARE(item.y(), expected);
    QCOMPARE(seenX, QList<qreal>({ expected }));
    QCOMPARE(seenY, QList<qreal>({ expected }));
    QCOMPARE(item.size(), QSizeF(10.25, 20.5));

    // Setting the already aligned value again must not emit xChanged, so seenX keeps one entry.
    item.setX(expected);
    QCOMPARE(seenX.size(), 1);
    QHighDpiScaling::setScreenFactor(screen, 1);
}

void tst_QuilletItems::focusScope()
{
    PixelAlignedFocusScope scope;
    QVERIFY(scope.flags() & QQuickItem::ItemIsFocusScope);
    scope.setX(3.7);
    // 3.7 snaps to 4.0, so the focus scope aligns like PixelAlignedItem even without a window.
    QCOMPARE(scope.x(), 4.0);
}

void tst_QuilletItems::stackOperations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("expected");

    // The stack starts as A B C (A first); D is a new item.
    QTest::newRow("append a new item") << "append D" << "ABCD";
    // The stack holds no duplicates, so appending an existing child moves it.
    QTest::newRow("append a child moves it last") << "append A" << "BCA";
    QTest::newRow("append the last child") << "append C" << "ABC";
    QTest::newRow("prepend a new item") << "prepend D" << "DABC";
    QTest::newRow("prepend a child moves it first") << "prepend C" << "CAB";
    QTest::newRow("insert before a child") << "insert B D" << "ADBC";
    QTest::newRow("move a child before another") << "insert A C" << "CAB";
    // D is not yet a child, so it is simply added at the end.
    QTest::newRow("insert before itself only reparents") << "insert D D" << "ABCD";
    // "-" is not a key, so items.value yields nullptr.
    QTest::newRow("insert before null appends") << "insert - D" << "ABCD";
}

void tst_QuilletItems::stackOperations()
{
    QFETCH(QString, operation);
    QFETCH(QString, expected);

    QObject owner; // outlives the stack, which does not delete its child items
    StackItem stack;
    QMap<QString, QQuickItem *> items;
    for (const QString &name : { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") }) {
        auto *item = new QQuickItem;
        item->setParent(&owner);
        item->setObjectName(name);
        items.insert(name, item);
        // A, B and C become children in creation order, giving the starting order ABC; D stays
        // outside.
        if (name != QLatin1String("D"))
            item->setParentItem(&stack);
    }
    QSignalSpy itemsChanged(&stack, &StackItem::itemsChanged);

    const QStringList parts = operation.split(QLatin1Char(' '));
    // Word 0 is the operation; for insert, word 2 is placed before word 1, as "insert B D" gives
    // ADBC.
    if (parts.at(0) == QLatin1String("append"))
        stack.appendItem(items.value(parts.at(1)));
    else if (parts.at(0) == QLatin1String("prepend"))
        stack.prependItem(items.value(parts.at(1)));
    else
        stack.insertItemBefore(items.value(parts.at(1)), items.value(parts.at(2)));

    QString order;
    for (QQuickItem *child : stack.childItems())
        order += child->objectName();
    QCOMPARE(order, expected);
    // firstItem and lastItem must match the two ends of childItems.
    QCOMPARE(stack.firstItem()->objectName(), expected.left(1));
    QCOMPARE(stack.lastItem()->objectName(), expected.right(1));
    // itemsChanged must fire exactly when the order differs from ABC, so the "append C" row
    // expects no signal.
    QCOMPARE(itemsChanged.isEmpty(), order == QLatin1String("ABC"));
}

void tst_QuilletItems::lastItemAfter()
{
    StackItem stack;
    QVERIFY(!stack.firstItem());
    QVERIFY(!stack.lastItem());
    // An empty stack answers null to every query.
    QVERIFY(!stack.lastItemAfter(nullptr));
    QQuickItem a;
    stack.appendItem(&a);
    QCOMPARE(stack.lastItemAfter(nullptr), &a);
    // With a single item, excluding it leaves nothing.
    QVERIFY(!stack.lastItemAfter(&a));
    QQuickItem b;
    stack.appendItem(&b);
    QCOMPARE(stack.lastItemAfter(&a), &b);
    // With two items, lastItemAfter returns the last child other than its argument: a for b, b for
    // a.
    QCOMPARE(stack.lastItemAfter(&b), &a);
}

void tst_QuilletItems::oneStateUpdatePerFrame()
{
    QQuickWindow window;
    window.resize(100, 100);
    ItemStateUpdateBatcher batcher;
    batcher.setParentItem(window.contentItem());
    QSignalSpy stateUpdate(&batcher, &ItemStateUpdateBatcher::stateUpdate);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (int i = 0; i < 10; ++i)
        batcher.requestStateUpdate();
    // Requests emit nothing synchronously; the update waits for a frame.
    QVERIFY(stateUpdate.isEmpty());
    // Created after the requests, so it counts only frames rendered from here on.
    QSignalSpy frameSwapped(&window, &QQuickWindow::frameSwapped);
    QTRY_VERIFY(!frameSwapped.isEmpty());
    // Ten requests before one frame give a single update.
    QCOMPARE(stateUpdate.count(), 1);

    // Later frames without requests update nothing; the next request gives the next update.
    window.update();
    QTRY_VERIFY(frameSwapped.count() >= 2);
    QCOMPARE(stateUpdate.count(), 1);
    batcher.requestStateUpdate();
    batcher.requestStateUpdate();
    QTRY_COMPARE(stateUpdate.count(), 2);
}

QTEST_MAIN(tst_QuilletItems)

#include "tst_quilletitems.moc"
