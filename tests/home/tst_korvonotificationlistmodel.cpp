/*
 * Tests KorvoNotificationListModel, the sorted and filtered list of the notifications held by the
 * NotificationTesting manager. Filters are maps of property, comparator and value that must all
 * pass, and filter ids restrict the rows to the listed notifications. Rows follow rank order:
 * priority, then time stamp, then id, each descending. Tests cover both the model filled at once
 * from the manager and the one updated row by row as notifications are published, replaced and
 * closed. cleanup closes every notification between tests.
 */
#include "korvonotificationlistmodel.h"
#include "notificationtesting.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace NotificationTesting;

namespace {

// A notification's priority and its second, as published.
using Ranks = QList<QPair<int, int>>;

// Builds one filter in the three-key map form that setFilters reads.
QVariantMap filter(const QString &property, const QString &comparator, const QVariant &value)
{
    return { { "property", property }, { "comparator", comparator }, { "value", value } };
}

// A list model with a tester attached, populated.
struct ListFixture
{
    ListFixture()
        : tester(&model)
    {
        // Waits for the model's first load from the manager before any test publishes.
        QTRY_VERIFY(model.populated());
    }

    KorvoNotificationListModel model;
    QAbstractItemModelTester tester;
};

} // namespace

class tst_KorvoNotificationListModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void comparators_data();
    void comparators();
    void filtersCombineAndIgnoreAnEqualList();
    void malformedFilterIsDroppedWithAWarning();
    void filterIds_data();
    void filterIds();
    void duplicateFilterIdsAreListedOnce();
    void rowsFollowRankOrder_data();
    void rowsFollowRankOrder();
    void updateMovesRowToItsRank();
    void rowsStayInRankOrderThroughAnyChange();
    void markAsDisplayed();
    void moveFromQmlIsRefused();
};

void tst_KorvoNotificationListModel::cleanup()
{
    closeAll();
}

void tst_KorvoNotificationListModel::comparators_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("comparator");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QVariantHash>("hints");
    QTest::addColumn<bool>("shown");

    const QVariantHash email { { QuilletNotification::HINT_CATEGORY, "email" } };
    const QVariantHash urgent { { QuilletNotification::HINT_URGENCY, 2 } };
    const QVariantHash normal { { QuilletNotification::HINT_URGENCY, 1 } };
    const QVariantHash priority7 { { QuilletNotification::HINT_PRIORITY, 7 } };

    QTest::newRow("== equal") << "category" << "==" << QVariant("email") << "s" << email << true;
    QTest::newRow("== different") << "category" << "==" << QVariant("im") << "s" << email << false;
    QTest::newRow("!= equal") << "category" << "!=" << QVariant("email") << "s" << email << false;
    QTest::newRow("!= different") << "category" << "!=" << QVariant("im") << "s" << email << true;
    // Numeric comparators weigh the property against the value: urgency 1 > 1 is false, 1 >= 1 is
    // true.
    QTest::newRow("> greater") << "urgency" << ">" << QVariant(1) << "s" << urgent << true;
    QTest::newRow("> equal") << "urgency" << ">" << QVariant(1) << "s" << normal << false;
    QTest::newRow(">= greater") << "urgency" << ">=" << QVariant(1) << "s" << urgent << true;
    QTest::newRow(">= equal") << "urgency" << ">=" << QVariant(1) << "s" << normal << true;
    QTest::newRow(">= smaller") << "urgency" << ">=" << QVariant(2) << "s" << normal << false;
    QTest::newRow("< smaller") << "urgency" << "<" << QVariant(2) << "s" << normal << true;
    QTest::newRow("< equal") << "urgency" << "<" << QVariant(2) << "s" << urgent << false;
    QTest::newRow("<= equal") << "urgency" << "<=" << QVariant(1) << "s" << normal << true;
    QTest::newRow("<= greater") << "urgency" << "<=" << QVariant(1) << "s" << urgent << false;
    // The string 5 is converted before it is compared with priority 7, so the notification passes.
    QTest::newRow(">= converts the value") << "priority" << ">=" << QVariant("5") << "s" << priority7 << true;
    // match searches the property text with a regular expression that is not anchored unless ^ is
    // given, so abcx matches ^abc and xabc does not.
    QTest::newRow("match anchored, xabc") << "summary" << "match" << QVariant("^abc") << "xabc" << QVariantHash() << false;
    QTest::newRow("match anchored, abcx") << "summary" << "match" << QVariant("^abc") << "abcx" << QVariantHash() << true;
    QTest::newRow("match is case-sensitive") << "summary" << "match" << QVariant("^ABC") << "abcx" << QVariantHash() << false;
    QTest::newRow("!match, xabc") << "summary" << "!match" << QVariant("^abc") << "xabc" << QVariantHash() << true;
    QTest::newRow("!match, abcx") << "summary" << "!match" << QVariant("^abc") << "abcx" << QVariantHash() << false;
    // An invalid expression matches nothing, so match hides the row and !match shows it.
    QTest::newRow("match, invalid expression") << "summary" << "match" << QVariant("(") << "(" << QVariantHash() << false;
    QTest::newRow("!match, invalid expression") << "summary" << "!match" << QVariant("(") << "(" << QVariantHash() << true;
    // A comparator the model does not know hides nothing; names are case-sensitive, so MATCH
    // counts as unknown.
    QTest::newRow("unknown comparator") << "category" << "contains" << QVariant("x") << "s" << email << true;
    QTest::newRow("comparators are case-sensitive") << "category" << "MATCH" << QVariant("x") << "s" << email << true;
    // A property the class lacks reads as an invalid value: it equals an invalid QVariant, differs
    // from x and matches ^$ as empty text.
    QTest::newRow("unknown property == invalid") << "nosuch" << "==" << QVariant() << "s" << email << true;
    QTest::newRow("unknown property == value") << "nosuch" << "==" << QVariant("x") << "s" << email << false;
    QTest::newRow("unknown property matches as empty") << "nosuch" << "match" << QVariant("^$") << "s" << email << true;
}

void tst_KorvoNotificationListModel::comparators()
{
    QFETCH(QString, property);
    QFETCH(QString, comparator);
    QFETCH(QVariant, value);
    QFETCH(QString, summary);
    QFETCH(QVariantHash, hints);
    QFETCH(bool, shown);

    ListFixture fixture;
    const QVariantList filters { filter(property, comparator, value) };
    fixture.model.setFilters(filters);
    // filters() returns the list exactly as given when every entry is well formed.
    QCOMPARE(fixture.model.filters(), filters);

    publish(summary, hints);
    QCOMPARE(fixture.model.rowCount(), shown ? 1 : 0);
    // Twice: a name the class lacks is looked up anew, a known one comes from the cache.
    publish(summary, hints);
    QCOMPARE(fixture.model.rowCount(), shown ? 2 : 0);
}

void tst_KorvoNotificationListModel::filtersCombineAndIgnoreAnEqualList()
{
    ListFixture fixture;
    publish("a", { { QuilletNotification::HINT_CATEGORY, "email" }, { QuilletNotification::HINT_URGENCY, 2 } });
    const uint shown = publish("b", { { QuilletNotification::HINT_CATEGORY, "email" }, { QuilletNotification::HINT_URGENCY, 1 } });
    publish("c", { { QuilletNotification::HINT_CATEGORY, "im" }, { QuilletNotification::HINT_URGENCY, 1 } });

    QSignalSpy changed(&fixture.model, &KorvoNotificationListModel::filtersChanged);
    QSignalSpy reset(&fixture.model, &QAbstractItemModel::modelReset);
    // Filters combine with and: a fails urgency < 2 and c fails the category, leaving b, through
    // one model reset.
    fixture.model.setFilters({ filter("category", "==", "email"), filter("urgency", "<", 2) });
    QCOMPARE(rowIds(fixture.model), QList<uint>({ shown }));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(reset.count(), 1);

    // An equal list causes neither filtersChanged nor a reset.
    fixture.model.setFilters({ filter("category", "==", "email"), filter("urgency", "<", 2) });
    QCOMPARE(changed.count(), 1);
    QCOMPARE(reset.count(), 1);

    // An empty list lifts every filter and counts as a change.
    fixture.model.setFilters({});
    QCOMPARE(fixture.model.rowCount(), 3);
    QCOMPARE(changed.count(), 2);
}

void tst_KorvoNotificationListModel::malformedFilterIsDroppedWithAWarning()
{
    ListFixture fixture;
    QSignalSpy changed(&fixture.model, &KorvoNotificationListModel::filtersChanged);
    const QVariantMap first = filter("category", "==", "email");
    // A QVariantHash is accepted too; it is stored as a map, so its keys come back sorted.
    const QVariantHash second { { "property", "urgency" }, { "comparator", ">" }, { "value", 0 } };

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Invalid filter specified: QMap\\(.*\"comparator\""));
    // The middle entry lacks value and is dropped with the warning while the others are kept;
    // filtersChanged fires once for the whole call.
    fixture.model.setFilters({ first, QVariantMap { { "property", "summary" }, { "comparator", "==" } }, second });

    QCOMPARE(changed.count(), 1);
    const QVariantList stored = fixture.model.filters();
    QCOMPARE(stored.count(), 2);
    QCOMPARE(stored.at(0).toMap(), first);
    QCOMPARE(stored.at(1).toMap().keys(), QStringList({ "comparator", "property", "value" }));
    QCOMPARE(stored.at(1).toMap().value("value"), QVariant(0));
}

void tst_KorvoNotificationListModel::filterIds_data()
{
    // Three notifications, a (oldest), b and c (newest); rows are therefore c, b, a. Lists name
    // them by letter, x for an id the manager does not know.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("rebuilt");
    QTest::addColumn<QList<int>>("removedRows"); // in the order removed
    QTest::addColumn<bool>("changed");

    // Narrowing to b in place removes a at row 2 before c at row 0: removing the lower row first
    // leaves the upper row's index unchanged.
    QTest::newRow("one of three kept in place") << "" << "b" << "b" << false << QList<int> { 2, 0 } << true;
    QTest::newRow("unlisted ids take a rebuild") << "a" << "bx" << "b" << true << QList<int>() << true;
    // An empty id list means no restriction, so all three rows return.
    QTest::newRow("empty list rebuilds") << "b" << "" << "cba" << true << QList<int>() << true;
    QTest::newRow("one more added in place") << "ab" << "abc" << "cba" << false << QList<int>() << true;
    // The same ids in another order still change filterIds and emit its signal, while the rows
    // keep rank order.
    QTest::newRow("another order is a change") << "ab" << "ba" << "ba" << false << QList<int>() << true;
    QTest::newRow("the same list is none") << "ab" << "ab" << "ba" << false << QList<int>() << false;
}

void tst_KorvoNotificationListModel::filterIds()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, rows);
    QFETCH(bool, rebuilt);
    QFETCH(QList<int>, removedRows);
    QFETCH(bool, changed);

    // x maps to an id that no notification was published under.
    QHash<QChar, uint> ids { { 'x', 999999 } };
    for (int i = 0; i < 3; ++i)
        ids.insert(QChar('a' + i), publish(QStringLiteral("n%1").arg(i), at(i)));
    const auto idsOf = [&](const QString &letters) {
        QList<uint> list;
        for (QChar letter : letters)
            list.append(ids.value(letter));
        return list;
    };

    ListFixture fixture;
    // The before list is set ahead of the spies, so they record only the change to after.
    fixture.model.setFilterIds(idsOf(before));
    QSignalSpy changedSpy(&fixture.model, &KorvoNotificationListModel::filterIdsChanged);
    QSignalSpy resetSpy(&fixture.model, &QAbstractItemModel::modelReset);
    QList<int> removed;
    connect(&fixture.model, &QAbstractItemModel::rowsRemoved, this,
            [&](const QModelIndex &, int first) { removed.append(first); });

    fixture.model.setFilterIds(idsOf(after));
    QCOMPARE(fixture.model.filterIds(), idsOf(after));
    QCOMPARE(rowIds(fixture.model), idsOf(rows));
    QCOMPARE(resetSpy.count() > 0, rebuilt);
    QCOMPARE(removed, removedRows);
    QCOMPARE(changedSpy.count(), changed ? 1 : 0);
}

void tst_KorvoNotificationListModel::duplicateFilterIdsAreListedOnce()
{
    const uint a = publish("a", at(1));
    const uint b = publish("b", at(2));
    const uint c = publish("c", at(3));
    ListFixture fixture;
    fixture.model.setFilterIds({ a, b });
    QSignalSpy reset(&fixture.model, &QAbstractItemModel::modelReset);

    // One id to add, one row kept aside: in place, and c gets one row.
    fixture.model.setFilterIds({ a, b, c, c });
    QCOMPARE(reset.count(), 0);
    // c is listed twice but holds one row, so closing it leaves no stale duplicate behind.
    QCOMPARE(rowIds(fixture.model), QList<uint>({ c, b, a }));
    manager()->CloseNotification(c);
    QCOMPARE(rowIds(fixture.model), QList<uint>({ b, a }));
}

void tst_KorvoNotificationListModel::rowsFollowRankOrder_data()
{
    // Notifications published in list order, each as priority and second; the expected rows
    // name them by position.
    QTest::addColumn<Ranks>("published");
    QTest::addColumn<QList<int>>("rows");

    // Priority outranks time: priority 1 at second 1 comes before priority 0 at second 9.
    QTest::newRow("higher priority first") << Ranks { { 0, 9 }, { 1, 1 } } << QList<int> { 1, 0 };
    QTest::newRow("newer first") << Ranks { { 0, 1 }, { 0, 5 }, { 0, 3 } } << QList<int> { 1, 2, 0 };
    QTest::newRow("higher id first") << Ranks { { 0, 2 }, { 0, 2 }, { 0, 2 } } << QList<int> { 2, 1, 0 };
    QTest::newRow("negative priority last") << Ranks { { -1, 9 }, { 0, 1 } } << QList<int> { 1, 0 };
    // Worked case: priority 1 first, where 3 at second 3 leads and 2 and 0 tie at second 1 with
    // the higher id 2 first; then priority 0, where 4 and 1 tie at second 5, giving 3, 2, 0, 4, 1.
    QTest::newRow("all three") << Ranks { { 1, 1 }, { 0, 5 }, { 1, 1 }, { 1, 3 }, { 0, 5 } }
                               << QList<int> { 3, 2, 0, 4, 1 };
}

void tst_KorvoNotificationListModel::rowsFollowRankOrder()
{
    QFETCH(Ranks, published);
    QFETCH(QList<int>, rows);

    // This model is empty when the notifications arrive, so it places each one as it is inserted.
    ListFixture fixture;
    QList<uint> ids;
    for (const auto &rank : published)
        ids.append(publish("s", at(rank.second, { { QuilletNotification::HINT_PRIORITY, rank.first } })));
    QList<uint> expected;
    for (int position : rows)
        expected.append(ids.at(position));
    QCOMPARE(rowIds(fixture.model), expected);

    // A model filled at once from the manager orders them the same way.
    ListFixture rebuilt;
    QCOMPARE(rowIds(rebuilt.model), expected);
}

void tst_KorvoNotificationListModel::updateMovesRowToItsRank()
{
    ListFixture fixture;
    const uint a = publish("a", at(1));
    const uint b = publish("b", at(2));
    const uint c = publish("c", at(3));
    QSignalSpy moved(&fixture.model, &QAbstractItemModel::rowsMoved);
    QSignalSpy changed(&fixture.model, &QAbstractItemModel::dataChanged);

    // At second 9 a outranks c and reaches the top in one move.
    publish("a", at(9), a);
    QCOMPARE(rowIds(fixture.model), QList<uint>({ a, c, b }));
    // Priority 1 keeps a on top even at second 1, so this update moves nothing.
    publish("a", at(1, { { QuilletNotification::HINT_PRIORITY, 1 } }), a);
    QCOMPARE(rowIds(fixture.model), QList<uint>({ a, c, b }));
    // Back at priority 0 and second 0, a drops below b, the second move.
    publish("a", at(0), a);
    QCOMPARE(rowIds(fixture.model), QList<uint>({ c, b, a }));
    QCOMPARE(moved.count(), 2);
    // Republished with its own rank, a row is not compared with itself: it stays.
    publish("a again", at(0), a);
    QCOMPARE(rowIds(fixture.model), QList<uint>({ c, b, a }));
    QCOMPARE(moved.count(), 2);
    // Each of the four updates emits one dataChanged, the last one for a at row 2.
    QCOMPARE(changed.count(), 4);
    QCOMPARE(changed.last().first().toModelIndex().row(), 2);
}

// Any mix of arrivals, updates, closes and restriction changes leaves exactly the notifications
// that pass, in rank order: the rows' ranks kept beside them never drift from the rows.
void tst_KorvoNotificationListModel::rowsStayInRankOrderThroughAnyChange()
{
    ListFixture fixture;
    QRandomGenerator random(20240101);
    const QStringList categories { "email", "im", "call" };
    QList<uint> ids;
    QVariantList filters;
    QList<uint> filterIds;

    // Mirrors the model's rules as this test exercises them: empty summary and body hide a
    // notification, a non-empty id list restricts rows to its ids, and the single possible filter
    // excludes its category.
    const auto passes = [&](QuilletNotification *n) {
        if (n->summary().isEmpty() && n->body().isEmpty())
            return false;
        if (!filterIds.isEmpty() && !filterIds.contains(n->id()))
            return false;
        return filters.isEmpty() || n->category() != filters.first().toMap().value("value").toString();
    };

    for (int step = 0; step < 400; ++step) {
        const int action = random.bounded(100);
        const QVariantHash hints = at(random.bounded(10), { { QuilletNotification::HINT_PRIORITY, random.bounded(3) },
                                                            { QuilletNotification::HINT_CATEGORY,
                                                              categories.at(random.bounded(3)) } });
        // About 40 in 100 steps publish, 30 republish, 18 close, 6 change the filter and 6 draw
        // new filter ids.
        if (action < 40 || ids.isEmpty()) {
            ids.append(publish("s", hints));
        } else if (action < 70) {
            // One republish in five empties both summary and body, which hides the row without
            // closing the notification.
            const bool hidden = random.bounded(5) == 0;
            publish(hidden ? QString() : "s", hints, ids.at(random.bounded(ids.count())), hidden ? QString() : "b");
        } else if (action < 88) {
            manager()->CloseNotification(ids.takeAt(random.bounded(ids.count())));
        } else if (action < 94) {
            filters = random.bounded(2) ? QVariantList { filter("category", "!=", categories.at(random.bounded(3))) }
                                        : QVariantList();
            fixture.model.setFilters(filters);
        } else {
            // Each live id is kept with a chance of one in three; an empty draw lifts the
            // restriction.
            filterIds.clear();
            for (uint id : qAsConst(ids)) {
                if (random.bounded(3) == 0)
                    filterIds.append(id);
            }
            fixture.model.setFilterIds(filterIds);
        }

        QList<QuilletNotification *> expected;
        for (uint id : manager()->notificationIds()) {
            if (passes(manager()->notification(id)))
                expected.append(manager()->notification(id));
        }
        // The expected order spells out the rank: higher priority, then newer time stamp, then
        // higher id.
        std::sort(expected.begin(), expected.end(), [](QuilletNotification *l, QuilletNotification *r) {
            if (l->priority() != r->priority())
                return l->priority() > r->priority();
            if (l->internalTimestamp() != r->internalTimestamp())
                return l->internalTimestamp() > r->internalTimestamp();
            return l->id() > r->id();
        });
        QList<uint> expectedIds;
        for (QuilletNotification *n : qAsConst(expected))
            expectedIds.append(n->id());
        QVERIFY2(rowIds(fixture.model) == expectedIds, qPrintable(QStringLiteral("step %1").arg(step)));
    }
}

void tst_KorvoNotificationListModel::markAsDisplayed()
{
    ListFixture fixture;
    const uint first = publish("first");
    const uint other = publish("other");
    const uint second = publish("second");

    // The list mixes a numeric string, 0, a non-numeric string and an id; the entries that name no
    // notification are skipped without stopping the rest, and other stays unmarked.
    fixture.model.markAsDisplayed({ QString::number(first), 0, "x", second });
    QVERIFY(manager()->notification(first)->hasBeenDisplayed());
    QVERIFY(manager()->notification(second)->hasBeenDisplayed());
    QVERIFY(!manager()->notification(other)->hasBeenDisplayed());
}

// QML may call move() on any object list; a sorted list refuses, so its rows stay in rank order
// and every notification keeps exactly one row through later updates and closes.
void tst_KorvoNotificationListModel::moveFromQmlIsRefused()
{
    ListFixture fixture;
    const uint a = publish("a", at(1));
    const uint b = publish("b", at(2));
    const uint c = publish("c", at(3));
    QCOMPARE(rowIds(fixture.model), QList<uint>({ c, b, a }));

    QSignalSpy moved(&fixture.model, &QAbstractItemModel::rowsMoved);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Rows of a notification list cannot be moved"));
    // invokeMethod returns true because move exists and runs, yet it only warns: no rowsMoved, and
    // the order holds.
    QVERIFY(QMetaObject::invokeMethod(&fixture.model, "move", Q_ARG(int, 0), Q_ARG(int, 2)));
    QCOMPARE(moved.count(), 0);
    QCOMPARE(rowIds(fixture.model), QList<uint>({ c, b, a }));

    // c is republished with its own rank and stays; a at second 4 then rises from the bottom row
    // to the top.
    publish("c again", at(3), c);
    publish("a newest", at(4), a);
    QCOMPARE(rowIds(fixture.model), QList<uint>({ a, c, b }));
    manager()->CloseNotification(c);
    // Deferred deletions are flushed before the rows are read, so c's removal has completed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(rowIds(fixture.model), QList<uint>({ a, b }));
}

QTEST_GUILESS_MAIN(tst_KorvoNotificationListModel)
#include "tst_korvonotificationlistmodel.moc"
