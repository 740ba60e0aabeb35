/*
 * Tests KorvoNotificationGroupModel, which folds the rows of a notification list into group
 * objects by the value of one property of each notification. Most tests attach it to a real
 * KorvoNotificationListModel and drive it by publishing, replacing and closing notifications
 * through the NotificationTesting helpers. StubSource stands in where a test must control
 * population and row removals itself. The tests expect groups in rank order, meaning priority,
 * then time stamp, then id, each taken as the highest among a group's members; members inside a
 * group follow the source's row order. cleanup closes every notification so each test starts with
 * an empty manager.
 */
#include "korvonotificationgroupmodel.h"
#include "korvonotificationlistmodel.h"
#include "notificationgroup.h"
#include "notificationtesting.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QQmlEngine>
#include <QStringListModel>
#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <memory>

using namespace NotificationTesting;

namespace {

// The role under which both the stub and the group model hand out their object, exposed to QML as
// "object".
const int ObjectRole = Qt::UserRole + 1;

// A source that the test fills and populates by hand, with the signals a notification list has.
class StubSource : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool populated READ populated NOTIFY populatedChanged)

public:
    // A flat list: a valid parent has no children, as QAbstractItemModelTester expects.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows.count(); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only ObjectRole yields a value; every other role gives an invalid QVariant.
        return role == ObjectRole ? QVariant::fromValue<QObject *>(rows.at(index.row())) : QVariant();
    }
    QHash<int, QByteArray> roleNames() const override { return { { ObjectRole, "object" } }; }

    bool populated() const { return m_populated; }
    void setPopulated(bool populated)
    {
        // Emits populatedChanged even when the value is unchanged, so a test can repeat a
        // transition.
        m_populated = populated;
        emit populatedChanged(populated);
    }
    void append(QObject *object)
    {
        // One row appended at the end, announced through begin/endInsertRows so the group model
        // hears of it.
        beginInsertRows(QModelIndex(), rows.count(), rows.count());
        rows.append(object);
        endInsertRows();
    }
    void remove(int first, int last)
    {
        beginRemoveRows(QModelIndex(), first, last);
        // last is inclusive, as in beginRemoveRows: remove(0, 2) drops three rows under a single
        // removal signal.
        rows.erase(rows.begin() + first, rows.begin() + last + 1);
        endRemoveRows();
    }

    // Public so a test can fill it before attaching a model, without emitting any insert signals.
    QList<QObject *> rows;

signals:
    void populatedChanged(bool populated);
    void clearRequested();

private:
    bool m_populated = false;
};

QuilletNotification *stubNotification(uint id, const QString &category, int second, QObject *parent)
{
    // Built directly rather than published, with the given id, the hints at() returns for that
    // second plus the category, and a parent that owns and deletes it.
    return new QuilletNotification(id, "app", QString(), "s", "b", {}, at(second, { { QuilletNotification::HINT_CATEGORY, category } }),
                                   -1, parent);
}

uint publishIn(const QString &category, int second, const QString &summary = QStringLiteral("s"), uint replacesId = 0,
               int priority = 0)
{
    QVariantHash hints = at(second, { { QuilletNotification::HINT_PRIORITY, priority } });
    // A null category leaves the hint out, giving a notification with no category; an empty but
    // non-null string would still be inserted as one.
    if (!category.isNull())
        hints.insert(QuilletNotification::HINT_CATEGORY, category);
    // The priority hint is always present, 0 unless given.
    return publish(summary, hints, replacesId);
}

NotificationGroup *groupAt(const QAbstractItemModel &model, int row)
{
    // Reads the object role and casts it; an invalid index or a non-group object gives null.
    return qobject_cast<NotificationGroup *>(model.index(row, 0).data(ObjectRole).value<QObject *>());
}

// Every group's member ids, groups top first.
QList<QList<uint>> groupMembers(const QAbstractItemModel &model)
{
    QList<QList<uint>> groups;
    for (int row = 0; row < model.rowCount(); ++row)
        groups.append(groupAt(model, row)->memberIds());
    return groups;
}

// A notification list grouped by category, testers attached to both.
struct GroupingFixture
{
    // Waits for the list to populate before attaching it, so the group model builds from a
    // complete source; the grouping property is set last.
    explicit GroupingFixture(const QString &property = QStringLiteral("category"))
        : listTester(&list)
        , groupTester(&groups)
    {
        QTRY_VERIFY(list.populated());
        groups.setSourceModel(&list);
        groups.setGroupProperty(property);
    }

    KorvoNotificationListModel list;
    KorvoNotificationGroupModel groups;
    // The testers are declared after both models, so the models exist when member initialisation
    // hands the testers their addresses, and the testers are destroyed first.
    QAbstractItemModelTester listTester;
    QAbstractItemModelTester groupTester;
};

} // namespace

class tst_KorvoNotificationGroupModel : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void groupsByProperty_data();
    void groupsByProperty();
    void newerMemberMovesGroupUpAndLeavingNewestMovesItDown();
    void lastMemberTakesRowAndKey();
    void changedNotificationChangesGroup();
    void notificationWithoutValueKeepsItsGroup_data();
    void notificationWithoutValueKeepsItsGroup();
    void populatesWhenTheSourceDoes();
    void groupPropertyBeforePopulationBuildsOnce();
    void clearRequestedReachesTheCurrentSourceOnly();
    void rolesAndAccessors();
    void destroyedSourceEmptiesTheModel();
    void groupsStayInOrderThroughAnyChange();
};

void tst_KorvoNotificationGroupModel::cleanup()
{
    // Closing every notification keeps one test's notifications out of the next test's list.
    closeAll();
}

void tst_KorvoNotificationGroupModel::groupsByProperty_data()
{
    // Notifications as category (null: none) and second, published in order; groups name them
    // by position, top group first and each newest member first.
    QTest::addColumn<QString>("property");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QList<QList<int>>>("expected");

    // Worked case: positions 0 to 4 are email, im, email, none, im, each at its own second, so 4
    // is newest; the im group ranks by 4, the uncategorised one by 3 and email by 2, giving {4,1},
    // {3}, {2,0}.
    const QStringList mixed { "email", "im", "email", QString() , "im" };
    QTest::newRow("by category") << "category" << mixed << QList<QList<int>> { { 4, 1 }, { 3 }, { 2, 0 } };
    // An empty or unknown property puts every notification in a group of its own, newest first.
    QTest::newRow("no grouping property") << "" << mixed << QList<QList<int>> { { 4 }, { 3 }, { 2 }, { 1 }, { 0 } };
    QTest::newRow("property the class lacks") << "nosuch" << mixed << QList<QList<int>> { { 4 }, { 3 }, { 2 }, { 1 }, { 0 } };
    QTest::newRow("one category") << "category" << QStringList { "im", "im" } << QList<QList<int>> { { 1, 0 } };
    // Keys compare case-sensitively: the two Email notifications group together and email stands
    // alone.
    QTest::newRow("keys differing in case") << "category" << QStringList { "Email", "email", "Email" }
                                            << QList<QList<int>> { { 2, 0 }, { 1 } };
    // Every notification has the same urgency: a key that is no text groups them all.
    QTest::newRow("by an integer property") << "urgency" << mixed << QList<QList<int>> { { 4, 3, 2, 1, 0 } };
    // Hints differ by their time stamps: maps are keys by value, not all equal.
    QTest::newRow("by a map property") << "hints" << QStringList { "im", "im" } << QList<QList<int>> { { 1 }, { 0 } };
}

void tst_KorvoNotificationGroupModel::groupsByProperty()
{
    QFETCH(QString, property);
    QFETCH(QStringList, categories);
    QFETCH(QList<QList<int>>, expected);

    // Publishes the rows, then translates the positions in expected into the ids the manager
    // assigned.
    const auto publishAll = [&] {
        QList<uint> ids;
        for (int i = 0; i < categories.count(); ++i)
            ids.append(publishIn(categories.at(i), i, QStringLiteral("summary %1").arg(i)));
        QList<QList<uint>> expectedIds;
        for (const QList<int> &group : expected) {
            expectedIds.append(QList<uint>());
            for (int position : group)
                expectedIds.last().append(ids.at(position));
        }
        return expectedIds;
    };

    // Grouped once populated, and grouped as they arrive.
    QList<QList<uint>> expectedIds = publishAll();
    GroupingFixture built(property);
    QCOMPARE(groupMembers(built.groups), expectedIds);
    // Second run: everything is closed and re-published after the fixture exists, so every
    // notification arrives through row inserts.
    closeAll();
    GroupingFixture following(property);
    expectedIds = publishAll();
    QCOMPARE(groupMembers(following.groups), expectedIds);
    QCOMPARE(following.groups.itemCount(), expected.count());

    for (int row = 0; row < following.groups.rowCount(); ++row) {
        NotificationGroup *group = groupAt(following.groups, row);
        QCOMPARE(group->memberCount(), expected.at(row).count());
        // A single-member group takes on its member's id and summary; a larger one reports id 0
        // and an empty summary.
        QCOMPARE(group->id(), group->memberCount() == 1 ? group->memberIds().first() : 0u);
        QCOMPARE(group->summary(), group->memberCount() == 1 ? QStringLiteral("summary %1").arg(expected.at(row).first())
                                                              : QString());
    }
}

void tst_KorvoNotificationGroupModel::newerMemberMovesGroupUpAndLeavingNewestMovesItDown()
{
    GroupingFixture fixture;
    const uint email1 = publishIn("email", 1);
    const uint im = publishIn("im", 2);
    const uint call = publishIn("call", 3);
    // Seconds 1, 2 and 3 put call above im above email.
    QCOMPARE(groupMembers(fixture.groups), QList<QList<uint>>({ { call }, { im }, { email1 } }));
    QPointer<NotificationGroup> email = groupAt(fixture.groups, 2);
    // Spying starts here, so the count covers only the moves that follow.
    QSignalSpy moved(&fixture.groups, &QAbstractItemModel::rowsMoved);

    const uint email2 = publishIn("email", 9);
    // A newer email lifts the existing email group object to the top in one row move, with email2
    // leading its members.
    QCOMPARE(groupMembers(fixture.groups), QList<QList<uint>>({ { email2, email1 }, { call }, { im } }));
    QCOMPARE(groupAt(fixture.groups, 0), email.data());
    QCOMPARE(moved.count(), 1);

    // Between the other two.
    const uint email3 = publishIn("email", 0);
    manager()->CloseNotification(email2);
    // After email2 closes, the group ranks by email1's second 1, below im at 2, so it moves back
    // to the bottom; email3 at second 0 follows email1 inside it.
    QCOMPARE(groupMembers(fixture.groups), QList<QList<uint>>({ { call }, { im }, { email1, email3 } }));
    QCOMPARE(moved.count(), 2);
    QCOMPARE(groupAt(fixture.groups, 2), email.data());

    // A tie in priority and time goes to the highest member id, also when only that changes.
    const uint im2 = publishIn("im", 3);
    // im2 ties call on priority 0 and second 3 but has the higher id, so the im group moves above
    // call.
    QCOMPARE(groupMembers(fixture.groups), QList<QList<uint>>({ { im2, im }, { call }, { email1, email3 } }));
    const uint call2 = publishIn("call", 3);
    // call2, also at second 3, now has the highest id of all, so the call group returns to the
    // top.
    QCOMPARE(groupMembers(fixture.groups), QList<QList<uint>>({ { call2, call }, { im2, im }, { email1, email3 } }));
}

void tst_KorvoNotificationGroupModel::lastMemberTakesRowAndKey()
{
    StubSource source;
    source.setPopulated(true);
    KorvoNotificationGroupModel groups;
    // The tester checks every signal the group model emits for consistency with its rows.
    QAbstractItemModelTester tester(&groups);
    groups.setSourceModel(&source);
    groups.setGroupProperty("category");
    QObject owner;
    source.append(stubNotification(1, "email", 1, &owner));
    source.append(stubNotification(2, "im", 2, &owner));
    source.append(stubNotification(3, "email", 3, &owner));
    // Ids 3 and 1 share the email group, newest first.
    QCOMPARE(groupMembers(groups), QList<QList<uint>>({ { 3, 1 }, { 2 } }));
    QPointer<NotificationGroup> email = groupAt(groups, 0);
    QSignalSpy count(&groups, &KorvoNotificationGroupModel::itemCountChanged);
    QSignalSpy removed(&groups, &QAbstractItemModel::rowsRemoved);

    // Both emails and the im in one removal: both rows go, the later one first.
    source.remove(0, 2);
    QCOMPARE(groups.rowCount(), 0);
    // Two group rows go, each with its own removal signal, yet itemCountChanged fires once for the
    // whole source removal.
    QCOMPARE(removed.count(), 2);
    QCOMPARE(count.count(), 1);
    // The emptied group is deleted later rather than at once, so a pointer QML still holds stays
    // valid through the removal.
    QVERIFY(email); // until control returns to the event loop
    QTRY_VERIFY(!email);

    source.append(stubNotification(4, "email", 4, &owner));
    // The email key went with its group: id 4 starts a new group with a single member.
    QCOMPARE(groupMembers(groups), QList<QList<uint>>({ { 4 } }));
    QCOMPARE(groupAt(groups, 0)->memberCount(), 1);
}

void tst_KorvoNotificationGroupModel::changedNotificationChangesGroup()
{
    GroupingFixture fixture;
    const uint a = publishIn("email", 1);
    const uint b = publishIn("email", 2);
    const uint c = publishIn("im", 3);
    // c at second 3 makes im the top group; the pointer tracks that object through the changes
    // below.
    QPointer<NotificationGroup> im = groupAt(fixture.groups, 0);

    // Republished as im at second 2, b leaves the email group and joins im below c.
    publishIn("im", 2, "s", b);
    QCOMPARE(groupMembers(fixture.groups), QList<QList<uint>>({ { c, b }, { a } }));
    QCOMPARE(groupAt(fixture.groups, 0), im.data());

    // Its last member gone elsewhere, the group goes.
    publishIn("im", 1, "s", a);
    // As im at second 1, a empties the email group, which is removed; im now holds all three in
    // rank order.
    QCOMPARE(groupMembers(fixture.groups), QList<QList<uint>>({ { c, b, a } }));

    publishIn("call", 9, "s", a);
    // As call at second 9, a forms a new group at the top.
    QCOMPARE(groupMembers(fixture.groups), QList<QList<uint>>({ { a }, { c, b } }));

    // Within its group, a member that changes its rank is re-placed, and so is the group.
    publishIn("im", 1, "s", c);
    // c at second 1 falls below b at 2 inside the im group, which still ranks below call at 9.
    QCOMPARE(groupMembers(fixture.groups), QList<QList<uint>>({ { a }, { b, c } }));
    publishIn("im", 10, "s", c);
    // At second 10 c leads its group again and the im group rises above call as the same object.
    QCOMPARE(groupMembers(fixture.groups), QList<QList<uint>>({ { c, b }, { a } }));
    QCOMPARE(groupAt(fixture.groups, 0), im.data());
}

void tst_KorvoNotificationGroupModel::notificationWithoutValueKeepsItsGroup_data()
{
    QTest::addColumn<QString>("property");
    QTest::newRow("by category") << "category";
    QTest::newRow("no grouping property") << "";
}

// The group QML holds for a notification without a value stays the same object through the
// notification's changes, and moves with it.
void tst_KorvoNotificationGroupModel::notificationWithoutValueKeepsItsGroup()
{
    QFETCH(QString, property);
    GroupingFixture fixture(property);
    const uint a = publishIn(QString(), 1);
    const uint b = publishIn(QString(), 2);
    // Each uncategorised notification has its own group; b is newer, so a's group is row 1.
    QPointer<NotificationGroup> own = groupAt(fixture.groups, 1);
    QCOMPARE(own->memberIds(), QList<uint>({ a }));

    fixture.list.markAsDisplayed(QVariantList { a });
    QVERIFY(manager()->notification(a)->hasBeenDisplayed());
    // Flushing deferred deletions means a group that had been replaced and scheduled for deletion
    // would already be gone, which makes the QPointer check meaningful.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(own);
    QCOMPARE(groupAt(fixture.groups, 1), own.data());

    // Republished at second 3 with a new summary, a outranks b, so its group moves to row 0 and
    // reports the new summary.
    publishIn(QString(), 3, "newer", a);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(own);
    QCOMPARE(groupAt(fixture.groups, 0), own.data());
    QCOMPARE(groupMembers(fixture.groups), QList<QList<uint>>({ { a }, { b } }));
    QCOMPARE(own->summary(), QStringLiteral("newer"));
}

void tst_KorvoNotificationGroupModel::populatesWhenTheSourceDoes()
{
    StubSource source;
    QObject owner;
    // Rows placed before the model is attached and with no insert signals, like a source that is
    // still loading.
    source.rows = { stubNotification(1, "email", 1, &owner), stubNotification(2, "im", 2, &owner) };
    KorvoNotificationGroupModel groups;
    QAbstractItemModelTester tester(&groups);
    groups.setGroupProperty("category");
    QSignalSpy populated(&groups, &KorvoNotificationGroupModel::populatedChanged);
    QSignalSpy count(&groups, &KorvoNotificationGroupModel::itemCountChanged);
    QSignalSpy reset(&groups, &QAbstractItemModel::modelReset);

    groups.setSourceModel(&source);
    // An unpopulated source contributes no groups and causes no populatedChanged.
    QVERIFY(!groups.populated());
    QCOMPARE(groups.rowCount(), 0);
    QCOMPARE(populated.count(), 0);

    // Views hear of the first groups.
    reset.clear();
    count.clear();
    // Population arrives as one model reset and one item-count change, with both groups present by
    // then.
    source.setPopulated(true);
    QVERIFY(groups.populated());
    QCOMPARE(populated.count(), 1);
    QCOMPARE(populated.first(), QVariantList({ true }));
    QCOMPARE(reset.count(), 1);
    QCOMPARE(count.count(), 1);
    QCOMPARE(groupMembers(groups), QList<QList<uint>>({ { 2 }, { 1 } }));

    source.append(stubNotification(3, "email", 3, &owner));
    QCOMPARE(groupMembers(groups), QList<QList<uint>>({ { 3, 1 }, { 2 } }));

    // Losing population empties the model; regaining it rebuilds the same groups.
    source.setPopulated(false);
    QVERIFY(!groups.populated());
    QCOMPARE(groups.rowCount(), 0);
    source.setPopulated(true);
    QCOMPARE(groupMembers(groups), QList<QList<uint>>({ { 3, 1 }, { 2 } }));

    // Detaching the source reports populated as false.
    groups.setSourceModel(nullptr);
    QCOMPARE(populated.last(), QVariantList({ false }));
    QVERIFY(!groups.populated());
    QCOMPARE(groups.rowCount(), 0);
}

void tst_KorvoNotificationGroupModel::groupPropertyBeforePopulationBuildsOnce()
{
    StubSource source;
    QObject owner;
    source.rows = { stubNotification(1, "email", 1, &owner), stubNotification(2, "email", 2, &owner) };
    KorvoNotificationGroupModel groups;
    QAbstractItemModelTester tester(&groups);
    groups.setSourceModel(&source);
    groups.setGroupProperty("category"); // groups the unpopulated rows already

    source.setPopulated(true);
    // Both rows land in one group with two members, not repeated by a second build when population
    // arrives.
    QCOMPARE(groupMembers(groups), QList<QList<uint>>({ { 2, 1 } }));
    QPointer<NotificationGroup> email = groupAt(groups, 0);

    // Each row once in one group: the last member's removal takes the row.
    source.remove(0, 1);
    QCOMPARE(groups.rowCount(), 0);
    QTRY_VERIFY(!email);
}

void tst_KorvoNotificationGroupModel::clearRequestedReachesTheCurrentSourceOnly()
{
    GroupingFixture fixture;
    QSignalSpy first(&fixture.list, &NotificationListModel::clearRequested);
    // Emitting the group model's signal forwards it to the current source.
    emit fixture.groups.clearRequested();
    QCOMPARE(first.count(), 1);

    KorvoNotificationListModel other;
    QSignalSpy second(&other, &NotificationListModel::clearRequested);
    // Switching sources moves the forwarding; the old list must no longer hear the request.
    fixture.groups.setSourceModel(&other);
    QTRY_VERIFY(fixture.groups.populated());
    emit fixture.groups.clearRequested();
    QCOMPARE(second.count(), 1);
    QCOMPARE(first.count(), 1);

    // A source without the signal is simply not asked.
    QStringListModel plain;
    fixture.groups.setSourceModel(&plain);
    emit fixture.groups.clearRequested();
    // second stays at 1, so the request no longer reaches the list that plain replaced.
    QCOMPARE(second.count(), 1);
}

void tst_KorvoNotificationGroupModel::rolesAndAccessors()
{
    GroupingFixture fixture;
    publishIn("email", 1);
    publishIn("im", 2);
    KorvoNotificationGroupModel &groups = fixture.groups;

    QCOMPARE(groups.roleNames(), (QHash<int, QByteArray> { { ObjectRole, "object" } }));
    NotificationGroup *top = groups.get(0);
    QVERIFY(top);
    QCOMPARE(groups.data(groups.index(0, 0), ObjectRole).value<QObject *>(), top);
    // Groups stay owned by C++, so the QML engine will not delete one that a view has released.
    QCOMPARE(QQmlEngine::objectOwnership(top), QQmlEngine::CppOwnership);
    QVERIFY(!groups.data(groups.index(0, 0), Qt::DisplayRole).isValid());
    // Any user role other than ObjectRole on a valid row gives a QObject* variant holding null,
    // while DisplayRole gives an invalid variant.
    const QVariant otherRole = groups.data(groups.index(0, 0), ObjectRole + 1);
    QCOMPARE(otherRole.userType(), int(QMetaType::QObjectStar));
    QCOMPARE(otherRole.value<QObject *>(), nullptr);
    // Rows past the end, and get() outside 0 to rowCount() - 1, give nothing.
    QVERIFY(!groups.data(groups.index(5, 0), ObjectRole).isValid());
    QCOMPARE(groups.get(-1), nullptr);
    QCOMPARE(groups.get(2), nullptr);
    // indexOf is the inverse of get, with -1 for an object that is not a group row.
    QCOMPARE(groups.indexOf(top), 0);
    QCOMPARE(groups.indexOf(groups.get(1)), 1);
    QCOMPARE(groups.indexOf(nullptr), -1);
    QCOMPARE(groups.groupProperty(), QString("category"));
    QCOMPARE(groups.sourceModel(), &fixture.list);
}

void tst_KorvoNotificationGroupModel::destroyedSourceEmptiesTheModel()
{
    auto list = std::make_unique<KorvoNotificationListModel>();
    QTRY_VERIFY(list->populated());
    publishIn("email", 1);
    KorvoNotificationGroupModel groups;
    QAbstractItemModelTester tester(&groups);
    groups.setSourceModel(list.get());
    groups.setGroupProperty("category");
    QCOMPARE(groups.rowCount(), 1);
    QSignalSpy populated(&groups, &KorvoNotificationGroupModel::populatedChanged);

    // Destroying the list makes the group model drop it: the source becomes null, the rows go and
    // populatedChanged fires once.
    list.reset();
    QCOMPARE(groups.sourceModel(), nullptr);
    QCOMPARE(groups.rowCount(), 0);
    QCOMPARE(populated.count(), 1);
    QVERIFY(!groups.populated());
    // The manager still publishes, but no list carries it to the groups any more.
    publishIn("email", 2);
    QCOMPARE(groups.rowCount(), 0);
}

// Any mix of arrivals, changes and closes leaves the groups that the list's rows make, in rank
// order, each with its members in rank order.
void tst_KorvoNotificationGroupModel::groupsStayInOrderThroughAnyChange()
{
    GroupingFixture fixture;
    // A fixed seed makes the 400 steps the same on every run, so a failing step number can be
    // replayed.
    QRandomGenerator random(4711);
    const QStringList categories { "email", "im", "call", QString() };
    QList<uint> ids;

    const auto rankOf = [](QuilletNotification *n) { return NotificationRank::of(n); };
    for (int step = 0; step < 400; ++step) {
        const int action = random.bounded(100);
        const QString category = categories.at(random.bounded(categories.count()));
        // About 45 in 100 steps publish a new notification, 30 republish an existing one with a
        // new category, time and priority, and the rest close one; an empty id list forces a
        // publish.
        if (action < 45 || ids.isEmpty()) {
            // Seconds fall in 0 to 7 and priority in 0 to 1, so ties on both are frequent and the
            // id then decides.
            ids.append(publishIn(category, random.bounded(8), "s", 0, random.bounded(2)));
        } else if (action < 75) {
            publishIn(category, random.bounded(8), "s", ids.at(random.bounded(ids.count())), random.bounded(2));
        } else {
            manager()->CloseNotification(ids.takeAt(random.bounded(ids.count())));
        }

        // The groups the list's rows make.
        QList<QList<QuilletNotification *>> expected;
        QHash<QString, int> groupOfCategory;
        for (int row = 0; row < fixture.list.rowCount(); ++row) {
            auto *n = qobject_cast<QuilletNotification *>(fixture.list.get(row));
            // Uncategorised notifications each form their own group; the others gather by category
            // in the order the list first shows them.
            if (n->category().isNull()) {
                expected.append({ n });
            } else if (groupOfCategory.contains(n->category())) {
                expected[groupOfCategory.value(n->category())].append(n);
            } else {
                groupOfCategory.insert(n->category(), expected.count());
                expected.append({ n });
            }
        }
        // A group's rank takes the highest priority, the highest time stamp and the highest id
        // separately, so the three can come from different members.
        const auto groupRank = [&](const QList<QuilletNotification *> &members) {
            NotificationRank rank = rankOf(members.first());
            for (QuilletNotification *n : members) {
                rank.priority = std::max(rank.priority, n->priority());
                rank.timestamp = std::max(rank.timestamp, n->internalTimestamp());
                rank.id = std::max(rank.id, n->id());
            }
            return rank;
        };
        // Ids are distinct, so no two groups tie and the unstable sort still yields a single
        // order.
        std::sort(expected.begin(), expected.end(),
                  [&](const auto &l, const auto &r) { return groupRank(l).outranks(groupRank(r)); });
        QList<QList<uint>> expectedIds;
        for (const auto &members : qAsConst(expected)) {
            expectedIds.append(QList<uint>());
            for (QuilletNotification *n : members) // the list's rows are in rank order already
                expectedIds.last().append(n->id());
        }
        // The step number in the message shows where the sequence first diverged.
        QVERIFY2(groupMembers(fixture.groups) == expectedIds, qPrintable(QStringLiteral("step %1").arg(step)));
    }
}

QTEST_GUILESS_MAIN(tst_KorvoNotificationGroupModel)
#include "tst_korvonotificationgroupmodel.moc"
