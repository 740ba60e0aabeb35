/*
 * Exercises NotificationListModel against the shared NotificationManager by publishing through the
 * manager's in-process Notify call and reading the model's rows back as notification ids. Every
 * test attaches a QAbstractItemModelTester, so index and signal bookkeeping is checked alongside
 * the explicit comparisons. A model starts empty and only fills once the event loop runs, so tests
 * wait for populated() before publishing. FilteringModel overrides the visibility and row-position
 * hooks to show that subclass rules govern the initial fill, later arrivals, updates and refreshes
 * alike. cleanup closes every notification and flushes deferred deletions, so each test starts
 * from an empty manager.
 */
#include "notificationlistmodel.h"
#include "notificationmanager.h"
#include "quilletnotification.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QtTest>

namespace {

NotificationManager *manager()
{
    // Passing true creates the manager on first use, so whichever test runs first brings it up.
    return NotificationManager::instance(true);
}

QString isoTime(int second)
{
    // Date and hour are fixed, so two timestamps compare only by their seconds: isoTime(3) is
    // newer than isoTime(1), and equal arguments give a tie.
    return QDateTime(QDate(2024, 1, 1), QTime(12, 0, second), Qt::UTC).toString(Qt::ISODate);
}

uint notify(const QString &summary, const QString &body = QStringLiteral("body"), const QVariantHash &hints = {},
            uint replacesId = 0)
{
    // Creates a new notification unless replacesId is non-zero, with no icon, no actions and
    // expiry -1; the returned id lets tests match rows against it.
    return manager()->Notify(QStringLiteral("app"), replacesId, QString(), summary, body, {}, hints, -1);
}

QList<uint> rowIds(const NotificationListModel &model)
{
    QList<uint> ids;
    // Reads rows through get(), so the list follows the model's current order; each row is
    // expected to hold a QuilletNotification.
    for (int row = 0; row < model.itemCount(); ++row)
        ids.append(qobject_cast<QuilletNotification *>(model.get(row))->id());
    return ids;
}

} // namespace

// Shows only notifications whose summary starts with "show" and orders them by id, lowest first,
// so the tests see the overridables at work.
class FilteringModel : public NotificationListModel
{
public:
    using NotificationListModel::NotificationListModel;

protected:
    bool notificationShouldBeShown(QuilletNotification *n) override
    {
        // The base rule is kept and the prefix check is added on top, so summaries such as
        // "hidden" or "hidden again" never get a row.
        return NotificationListModel::notificationShouldBeShown(n) && n->summary().startsWith(QLatin1String("show"));
    }
    int insertionRow(QuilletNotification *n) override
    {
        // Returns the first row whose id is larger, keeping ids ascending: with rows for ids 1 and
        // 3, id 2 goes to row 1.
        for (int row = 0; row < itemCount(); ++row) {
            auto *other = qobject_cast<QuilletNotification *>(get(row));
            if (other->id() != n->id() && other->id() > n->id())
                return row;
        }
        // No larger id was found, which includes an empty model, so the notification goes last;
        // with rows 1 and 3, id 4 lands at row 2.
        return itemCount();
    }
};

class tst_NotificationListModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void populatesOnceControlReturnsWithTheSubclassRules();
    void baseRuleHidesNotificationsWithoutSummaryAndBody_data();
    void baseRuleHidesNotificationsWithoutSummaryAndBody();
    void baseOrderIsNewestFirstThenHighestId();
    void updateInPlaceEmitsDataChanged();
    void updateThatChangesOrderMovesTheRow();
    void updateThatHidesOrShows();
    void rowGoesBeforeItsObject();
    void refreshModelResetsOnce();
    void markAsDisplayedAndClearRequested();
};

void tst_NotificationListModel::cleanup()
{
    // Closing every id empties all models; sending the posted DeferredDelete events then destroys
    // objects whose deletion was deferred, so none carry over.
    for (uint id : manager()->notificationIds())
        manager()->CloseNotification(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void tst_NotificationListModel::populatesOnceControlReturnsWithTheSubclassRules()
{
    const uint shown = notify("show 1");
    notify("hidden");
    FilteringModel model;
    QAbstractItemModelTester tester(&model);
    QSignalSpy populated(&model, &NotificationListModel::populatedChanged);
    // Right after construction the model is empty and unpopulated; the fill happens once the event
    // loop runs, which populated.wait() provides.
    QVERIFY(!model.populated());
    QCOMPARE(model.itemCount(), 0);
    QVERIFY(populated.wait());
    QCOMPARE(populated.first(), QVariantList({ true }));
    QVERIFY(model.populated());
    QCOMPARE(rowIds(model), QList<uint>({ shown }));
    // Role Qt::UserRole + 1 is named "object", the role that exposes each row's notification
    // object.
    QCOMPARE(model.roleNames().value(Qt::UserRole + 1), QByteArray("object"));

    // Ids grow with each new notification, so ordering by id puts "show 0" last even though its
    // summary sorts first.
    const uint later = notify("show 2");
    const uint earlier = notify("show 0");
    QCOMPARE(rowIds(model), QList<uint>({ shown, later, earlier }));
}

void tst_NotificationListModel::baseRuleHidesNotificationsWithoutSummaryAndBody_data()
{
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("shown");

    QTest::newRow("summary and body") << "s" << "b" << true;
    QTest::newRow("summary only") << "s" << "" << true;
    QTest::newRow("body only") << "" << "b" << true;
    // Only the preview-body hint carries text here, and it must not count as content.
    QTest::newRow("preview only") << "" << "" << false;
}

void tst_NotificationListModel::baseRuleHidesNotificationsWithoutSummaryAndBody()
{
    QFETCH(QString, summary);
    QFETCH(QString, body);
    QFETCH(bool, shown);

    NotificationListModel model;
    QAbstractItemModelTester tester(&model);
    QTRY_VERIFY(model.populated());
    // Every row sets a preview-body hint, so the outcome depends on summary and body alone.
    notify(summary, body, { { QuilletNotification::HINT_PREVIEW_BODY, "preview" } });
    QCOMPARE(model.itemCount(), shown ? 1 : 0);
}

void tst_NotificationListModel::baseOrderIsNewestFirstThenHighestId()
{
    NotificationListModel model;
    QAbstractItemModelTester tester(&model);
    QTRY_VERIFY(model.populated());
    // Published out of time order, at seconds 1, 3, 2, 2. Expected rows put the newest (3) first,
    // then the tie at 2 by higher id (tieHigh was published later), then second 1.
    const uint old = notify("old", "b", { { QuilletNotification::HINT_TIMESTAMP, isoTime(1) } });
    const uint newest = notify("new", "b", { { QuilletNotification::HINT_TIMESTAMP, isoTime(3) } });
    const uint tieLow = notify("tie", "b", { { QuilletNotification::HINT_TIMESTAMP, isoTime(2) } });
    const uint tieHigh = notify("tie", "b", { { QuilletNotification::HINT_TIMESTAMP, isoTime(2) } });
    const QList<uint> expected { newest, tieHigh, tieLow, old };
    QCOMPARE(rowIds(model), expected);

    // A model built after the notifications exist must reach through its initial fill the same
    // order the first model reached by live insertions.
    NotificationListModel rebuilt;
    QTRY_VERIFY(rebuilt.populated());
    QCOMPARE(rowIds(rebuilt), expected);
}

void tst_NotificationListModel::updateInPlaceEmitsDataChanged()
{
    NotificationListModel model;
    QAbstractItemModelTester tester(&model);
    QTRY_VERIFY(model.populated());
    const uint id = notify("s", "b", { { QuilletNotification::HINT_TIMESTAMP, isoTime(1) } });
    notify("other", "b", { { QuilletNotification::HINT_TIMESTAMP, isoTime(5) } });
    // other has the newer timestamp (5 against 1), so it is row 0 and the notification under test
    // is row 1.
    QObject *object = model.get(1);

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    // Replacing with the same timestamp keeps the row where it is: one dataChanged at row 1, no
    // insert or move, and the same object at that row.
    notify("s2", "b", { { QuilletNotification::HINT_TIMESTAMP, isoTime(1) } }, id);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toModelIndex().row(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(model.get(1), object);
}

void tst_NotificationListModel::updateThatChangesOrderMovesTheRow()
{
    NotificationListModel model;
    QAbstractItemModelTester tester(&model);
    QTRY_VERIFY(model.populated());
    const uint a = notify("a", "b", { { QuilletNotification::HINT_TIMESTAMP, isoTime(1) } });
    const uint b = notify("b", "b", { { QuilletNotification::HINT_TIMESTAMP, isoTime(2) } });
    const uint c = notify("c", "b", { { QuilletNotification::HINT_TIMESTAMP, isoTime(3) } });
    QCOMPARE(rowIds(model), QList<uint>({ c, b, a }));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Timestamp 9 makes a the newest, so it moves from the bottom to row 0; timestamp 0 below
    // sends it back. Each update reports dataChanged exactly once, moved or not.
    notify("a", "b", { { QuilletNotification::HINT_TIMESTAMP, isoTime(9) } }, a);
    QCOMPARE(rowIds(model), QList<uint>({ a, c, b }));
    notify("a", "b", { { QuilletNotification::HINT_TIMESTAMP, isoTime(0) } }, a);
    QCOMPARE(rowIds(model), QList<uint>({ c, b, a }));
    QCOMPARE(changed.count(), 2);
}

void tst_NotificationListModel::updateThatHidesOrShows()
{
    FilteringModel model;
    QAbstractItemModelTester tester(&model);
    QTRY_VERIFY(model.populated());
    // Replacements toggle visibility both ways under the same id: the row appears when the summary
    // gains the "show" prefix and disappears when it loses it.
    const uint id = notify("hidden");
    QCOMPARE(model.itemCount(), 0);
    notify("show now", "b", {}, id);
    QCOMPARE(rowIds(model), QList<uint>({ id }));
    notify("hidden again", "b", {}, id);
    QCOMPARE(model.itemCount(), 0);
}

void tst_NotificationListModel::rowGoesBeforeItsObject()
{
    NotificationListModel model;
    QAbstractItemModelTester tester(&model);
    QTRY_VERIFY(model.populated());
    const uint id = notify("s");
    QPointer<QObject> object = model.get(0);
    bool aliveAtRemoval = false;
    // Records whether the object still exists when the model announces the removal, so the row
    // must go first; the object's destruction may come later, hence QTRY_VERIFY below.
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [&] { aliveAtRemoval = !object.isNull(); });
    manager()->CloseNotification(id);
    QVERIFY(aliveAtRemoval);
    QCOMPARE(model.itemCount(), 0);
    QTRY_VERIFY(object.isNull());
}

void tst_NotificationListModel::refreshModelResetsOnce()
{
    FilteringModel model;
    QAbstractItemModelTester tester(&model);
    QTRY_VERIFY(model.populated());
    // Twenty visible rows, so a refresh rebuilt row by row would emit rowsInserted; the test
    // expects a single reset and the same order instead.
    for (int i = 0; i < 20; ++i)
        notify(QStringLiteral("show %1").arg(i));
    const QList<uint> before = rowIds(model);

    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.refreshModel();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(rowIds(model), before);
}

void tst_NotificationListModel::markAsDisplayedAndClearRequested()
{
    NotificationListModel model;
    QAbstractItemModelTester tester(&model);
    QTRY_VERIFY(model.populated());
    const uint kept = notify("kept", "b", { { QuilletNotification::HINT_USER_REMOVABLE, false } });
    notify("removable");
    const uint transient = notify("transient", "b", { { QuilletNotification::HINT_TRANSIENT, true } });

    // Marking the transient notification displayed closes it, leaving two rows.
    model.markAsDisplayed(transient);
    QCOMPARE(model.itemCount(), 2);
    // A clear request removes the user-removable notification and keeps the one whose
    // user-removable hint is false.
    emit model.clearRequested();
    QCOMPARE(rowIds(model), QList<uint>({ kept }));
}

// QCoreApplication is enough: the model and manager only need its event loop.
QTEST_GUILESS_MAIN(tst_NotificationListModel)
#include "tst_notificationlistmodel.moc"
