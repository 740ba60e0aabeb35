/*
 * Tests NotificationGroup, which merges notifications into one summary. The summary keeps ids,
 * texts and actions common to all members, takes the largest urgency, priority and expiry and the
 * newest time stamp, and totals items and removable members. A rank order sets the order of
 * members. makeMember turns a short map of keys into a QuilletNotification with hints, valueOf
 * makes property values comparable, and SignalRecorder logs the order of change signals. Each test
 * parents members to a local owner declared before the group, so the group is destroyed first and
 * the owner then deletes the members.
 */
#include "mremoteaction.h"
#include "notificationgroup.h"
#include "notificationtesting.h"

#include <QMetaMethod>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

using namespace NotificationTesting;

namespace {

using Members = QList<QVariantMap>;

// A notification described by a map: "id", "second" and optionally "app", "appIcon", "summary",
// "body", "actions", "priority", "urgency", "itemCount", "removable", "expire", "icon",
// "category" and "remote" (the actions that get a remote action).
QuilletNotification *makeMember(const QVariantMap &description, QObject *parent)
{
    // Hints start from at(second); the rows that compare time stamps expect second n to set the
    // time stamp's seconds to n.
    QVariantHash hints = at(description.value("second").toInt());
    // Description keys copied into hints under their hint names, only when present.
    const QList<QPair<const char *, const char *>> hintKeys {
        { "priority", QuilletNotification::HINT_PRIORITY },   { "urgency", QuilletNotification::HINT_URGENCY },
        { "itemCount", QuilletNotification::HINT_ITEM_COUNT }, { "removable", QuilletNotification::HINT_USER_REMOVABLE },
        { "icon", QuilletNotification::HINT_ICON },           { "category", QuilletNotification::HINT_CATEGORY },
    };
    for (const auto &key : hintKeys) {
        if (description.contains(key.first))
            hints.insert(key.second, description.value(key.first));
    }
    // Each name listed under remote gets a hint, the prefix plus the action name, holding a
    // serialised remote action; unlisted actions get none.
    for (const QString &action : description.value("remote").toStringList()) {
        hints.insert(QuilletNotification::HINT_REMOTE_ACTION_PREFIX + action,
                     MRemoteAction("org.example.App", "/app", "org.example.App", action).toString());
    }
    // Missing keys default to app name app, summary s, body b, no actions and expiry -1.
    return new QuilletNotification(description.value("id").toUInt(), description.value("app", "app").toString(),
                                   description.value("appIcon").toString(), description.value("summary", "s").toString(),
                                   description.value("body", "b").toString(), description.value("actions").toStringList(), hints,
                                   description.value("expire", -1).toInt(), parent);
}

// Fresh objects on every call, so two groups built from one list never share members.
QList<QuilletNotification *> makeMembers(const Members &specs, QObject *parent)
{
    QList<QuilletNotification *> members;
    for (const QVariantMap &description : specs)
        members.append(makeMember(description, parent));
    return members;
}

// Comparable values: member ids as a variant list, remote actions by name.
QVariant valueOf(const NotificationGroup &group, const QString &property)
{
    // Member id lists become variant lists so they compare with QVariantList test data, and remote
    // actions shrink to their names; anything else is returned as read.
    const QVariant value = group.property(property.toUtf8().constData());
    if (value.userType() == qMetaTypeId<QList<uint>>()) {
        QVariantList ids;
        for (uint id : value.value<QList<uint>>())
            ids.append(id);
        return ids;
    }
    if (property != QLatin1String("remoteActions"))
        return value;
    QStringList names;
    for (const QVariant &action : value.toList())
        names.append(action.toMap().value("name").toString());
    return names;
}

// Every property that arrivalsMatchARecount compares between the built-up group and the recounted
// one.
QStringList summaryProperties()
{
    return { "memberCount", "memberIds", "appName", "id", "appIcon", "summary", "body", "actions", "expireTimeout",
             "icon", "timestamp", "previewIcon", "previewSummary", "previewBody", "urgency", "itemCount",
             "priority", "category", "userRemovable", "removableMemberCount", "remoteActions" };
}

// Records the names of an object's own signals in the order they are emitted.
class SignalRecorder : public QObject
{
    Q_OBJECT

public:
    // Starting at methodOffset connects only the signals that the object's most derived class
    // declares, so inherited signals are not recorded.
    explicit SignalRecorder(QObject *object)
    {
        const QMetaObject *metaObject = object->metaObject();
        const QMetaMethod record = staticMetaObject.method(staticMetaObject.indexOfSlot("record()"));
        for (int i = metaObject->methodOffset(); i < metaObject->methodCount(); ++i) {
            if (metaObject->method(i).methodType() == QMetaMethod::Signal)
                connect(object, metaObject->method(i), this, record);
        }
    }

    QStringList names;

private slots:
    // Finds the emitting signal's name through sender and senderSignalIndex.
    void record() { names.append(QString::fromLatin1(sender()->metaObject()->method(senderSignalIndex()).name())); }
};

} // namespace

class tst_NotificationGroup : public QObject
{
    Q_OBJECT

private slots:
    void summaryValues_data();
    void summaryValues();
    void arrivalsMatchARecount();
    void announcesOnlyChangesInOrder();
    void membersInRankOrder();
    void removingMembers();
    void destroyedMemberLeaves();
    void actionInvoked_data();
    void actionInvoked();
    void removeRequestedReachesEveryMember();
};

void tst_NotificationGroup::summaryValues_data()
{
    // Members are added in list order; the values must not depend on it.
    QTest::addColumn<Members>("members");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    // Member one has id 7 and second 1, member two id 8 and second 2, so member two ranks first.
    const QVariantMap one { { "id", 7 }, { "second", 1 } };
    const QVariantMap two { { "id", 8 }, { "second", 2 } };
    auto with = [](QVariantMap description, const QString &key, const QVariant &value) {
        description.insert(key, value);
        return description;
    };

    QTest::newRow("id of a single member") << Members { one } << "id" << QVariant(7u);
    // Members with different ids give group id 0.
    QTest::newRow("id of two members") << Members { one, two } << "id" << QVariant(0u);
    QTest::newRow("summaries differ") << Members { with(one, "summary", "x"), with(two, "summary", "y") } << "summary"
                                      << QVariant("");
    QTest::newRow("summaries equal") << Members { with(one, "summary", "x"), with(two, "summary", "x") } << "summary"
                                     << QVariant("x");
    // A single differing body among three members empties the common body.
    QTest::newRow("one differing member of three")
        << Members { with(one, "body", "x"), with(two, "body", "y"), with(with(one, "id", 9), "body", "x") } << "body"
        << QVariant("");
    QTest::newRow("equal actions") << Members { with(one, "actions", QStringList { "a", "A" }), with(two, "actions", QStringList { "a", "A" }) }
                                   << "actions" << QVariant(QStringList { "a", "A" });
    QTest::newRow("different actions") << Members { with(one, "actions", QStringList { "a", "A" }), two } << "actions"
                                       << QVariant(QStringList());
    // A count of 0 counts as one item, so 0 and 3 give 4.
    QTest::newRow("item counts 0 and 3") << Members { with(one, "itemCount", 0), with(two, "itemCount", 3) } << "itemCount"
                                         << QVariant(4);
    QTest::newRow("one removable, one not") << Members { one, with(two, "removable", false) } << "userRemovable"
                                            << QVariant(false);
    QTest::newRow("removable member count") << Members { one, with(two, "removable", false) } << "removableMemberCount"
                                            << QVariant(1);
    QTest::newRow("all removable") << Members { one, two } << "userRemovable" << QVariant(true);
    QTest::newRow("largest expiry") << Members { with(one, "expire", 5000), two } << "expireTimeout" << QVariant(5000);
    QTest::newRow("largest urgency") << Members { with(one, "urgency", 2), with(two, "urgency", 1) } << "urgency"
                                     << QVariant(2);
    // Priority is the largest value even below zero: -3 and -1 give -1.
    QTest::newRow("largest priority, below zero") << Members { with(one, "priority", -3), with(two, "priority", -1) }
                                                  << "priority" << QVariant(-1);
    QTest::newRow("newest time stamp") << Members { with(one, "second", 9), two } << "timestamp"
                                       << QVariant(QDateTime(QDate(2024, 1, 1), QTime(12, 0, 9), Qt::UTC));
    // The app icon comes from the first member in rank order that has one. Ids 1, 2 and 3 rank by
    // seconds 5, 3 and 1; id 1 has none, so id 2's b wins over id 3's c.
    QTest::newRow("first non-empty app icon")
        << Members { { { "id", 3 }, { "second", 1 }, { "appIcon", "c" } }, { { "id", 1 }, { "second", 5 } },
                     { { "id", 2 }, { "second", 3 }, { "appIcon", "b" } } }
        << "appIcon" << QVariant("b");
    QTest::newRow("common category") << Members { with(one, "category", "email"), with(two, "category", "email") }
                                     << "category" << QVariant("email");
    const QStringList actions { "a", "A", "b", "B", "c", "C" };
    // Only actions with a remote action in every member are kept, a and c here. They follow the
    // order of the first member in rank, which is member two (second 2) with its list a, b, c.
    QTest::newRow("remote actions of every member, first member's order")
        << Members { with(with(one, "actions", QStringList { "c", "C", "a", "A" }), "remote", QStringList { "c", "a" }),
                     with(with(two, "actions", actions), "remote", QStringList { "a", "b", "c" }) }
        << "remoteActions" << QVariant(QStringList { "a", "c" });
    // Ids 7 and 5 share second 1, and 7 comes first: the larger id leads among equals.
    QTest::newRow("member ids, newest first") << Members { one, two, with(one, "id", 5) } << "memberIds"
                                              << QVariant(QVariantList { 8u, 7u, 5u });
}

void tst_NotificationGroup::summaryValues()
{
    QFETCH(Members, members);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);

    // Declared first, the owner outlives both groups and deletes every member at the end.
    QObject owner;
    NotificationGroup oneByOne(QVariant("key"));
    for (QuilletNotification *member : makeMembers(members, &owner))
        oneByOne.addMember(member);
    NotificationGroup atOnce(QVariant("key"));
    // One addition at a time and a single batch must give the same values.
    atOnce.addMembers(makeMembers(members, &owner));

    QCOMPARE(valueOf(oneByOne, property), expected);
    QCOMPARE(valueOf(atOnce, property), expected);
}

// However members arrive, the values kept up one arrival at a time are those counted afresh.
void tst_NotificationGroup::arrivalsMatchARecount()
{
    // The fixed seed makes a failing round reproducible.
    QRandomGenerator random(7);
    const QStringList texts { "", "x", "y" };
    const QStringList actions { "a", "A", "b", "B" };
    for (int round = 0; round < 20; ++round) {
        QObject owner;
        NotificationGroup group(QVariant("key"));
        Members specs;
        for (uint id = 1; id <= 12; ++id) {
            // The random values cover empty and non-empty texts, expiries of -1, 999 or 1999, one
            // member in four not removable, and ties in rank.
            QVariantMap description { { "id", id }, { "second", random.bounded(4) }, { "priority", random.bounded(2) },
                               { "urgency", random.bounded(3) }, { "itemCount", random.bounded(3) },
                               { "removable", random.bounded(4) != 0 }, { "expire", random.bounded(3) * 1000 - 1 },
                               { "appIcon", texts.at(random.bounded(3)) }, { "summary", texts.at(random.bounded(2) + 1) },
                               { "icon", texts.at(random.bounded(2)) }, { "category", "c" } };
            // Half the members carry the actions, with remote actions for a and b or for b only,
            // so the common remote actions vary.
            if (random.bounded(2)) {
                description.insert("actions", actions);
                description.insert("remote", random.bounded(2) ? QStringList { "a", "b" } : QStringList { "b" });
            }
            specs.append(description);
            group.addMember(makeMember(description, &owner));

            // The reference is rebuilt with new objects from every description so far.
            NotificationGroup recount(QVariant("key"));
            recount.addMembers(makeMembers(specs, &owner));
            for (const QString &property : summaryProperties()) {
                QVERIFY2(valueOf(group, property) == valueOf(recount, property),
                         qPrintable(QStringLiteral("round %1, member %2: %3").arg(round).arg(id).arg(property)));
            }
        }
    }
}

void tst_NotificationGroup::announcesOnlyChangesInOrder()
{
    QObject owner;
    NotificationGroup group(QVariant("key"));
    group.addMember(makeMember({ { "id", 1 }, { "second", 1 }, { "summary", "x" } }, &owner));
    // Attached after the first member, so only the second arrival and the removal are recorded.
    SignalRecorder recorder(&group);

    group.addMember(makeMember({ { "id", 2 }, { "second", 2 }, { "summary", "y" } }, &owner));
    // Only properties that change are announced, while app name, body and the like emit nothing.
    // Member 2 differs in summary and is newer, so the id becomes 0, the summary empties and the
    // time stamp moves.
    QCOMPARE(recorder.names, QStringList({ "idChanged", "summaryChanged", "timestampChanged", "itemCountChanged",
                                           "membersChanged", "memberIdsChanged", "memberCountChanged" }));

    recorder.names.clear();
    // The first member in rank order is member 2, so removing it restores the single-member values
    // and the same signals follow in the same order.
    group.removeMembers(group.members().mid(0, 1));
    QCOMPARE(recorder.names, QStringList({ "idChanged", "summaryChanged", "timestampChanged", "itemCountChanged",
                                           "membersChanged", "memberIdsChanged", "memberCountChanged" }));
}

void tst_NotificationGroup::membersInRankOrder()
{
    QObject owner;
    NotificationGroup group(QVariant("key"));
    // Ranking goes by priority, then the newest time stamp, then the larger id. Id 2 leads with
    // priority 1, id 5 with second 8 follows, and 9 precedes 4 at an equal second 3.
    group.addMember(makeMember({ { "id", 4 }, { "second", 3 } }, &owner));
    group.addMember(makeMember({ { "id", 2 }, { "second", 3 }, { "priority", 1 } }, &owner));
    group.addMember(makeMember({ { "id", 9 }, { "second", 3 } }, &owner));
    group.addMember(makeMember({ { "id", 5 }, { "second", 8 } }, &owner));
    QCOMPARE(group.memberIds(), QList<uint>({ 2, 5, 9, 4 }));
    QCOMPARE(group.maxMemberId(), 9u);

    // A member whose rank changes takes its new place.
    auto *member = qobject_cast<QuilletNotification *>(group.members().last());
    QSignalSpy membersChanged(&group, &NotificationGroup::membersChanged);
    member->setContent("app", QString(), "s", "b", {}, at(9), -1);
    // updateMember re-sorts after the content change: second 9 lifts 4 above 5, while priority
    // keeps 2 in front, with one membersChanged.
    group.updateMember(member);
    QCOMPARE(group.memberIds(), QList<uint>({ 2, 4, 5, 9 }));
    QCOMPARE(membersChanged.count(), 1);
    QCOMPARE(group.timestamp(), QDateTime(QDate(2024, 1, 1), QTime(12, 0, 9), Qt::UTC));
}

void tst_NotificationGroup::removingMembers()
{
    QObject owner;
    NotificationGroup group(QVariant("key"));
    const QList<QuilletNotification *> members =
        makeMembers({ { { "id", 1 }, { "second", 1 }, { "summary", "x" } }, { { "id", 3 }, { "second", 2 }, { "summary", "y" } },
                      { { "id", 2 }, { "second", 3 }, { "summary", "x" }, { "removable", false } } },
                    &owner);
    group.addMembers(members);
    // Member 2 is not removable, so two of the three members can be removed and the group as a
    // whole cannot.
    QCOMPARE(group.removableMemberCount(), 2);
    QCOMPARE(group.userRemovable(), false);
    QSignalSpy removable(&group, &NotificationGroup::removableMemberCountChanged);
    QSignalSpy summary(&group, &NotificationGroup::summaryChanged);
    QSignalSpy count(&group, &NotificationGroup::memberCountChanged);

    // Only member 3 goes. Ids 2 and 1 remain, both with summary x, so the summary changes once,
    // from empty to x.
    group.removeMembers({ members.at(1), &owner }); // the owner was never a member
    QCOMPARE(group.memberIds(), QList<uint>({ 2, 1 }));
    QCOMPARE(group.maxMemberId(), 2u);
    QCOMPARE(group.summary(), QString("x"));
    QCOMPARE(summary.count(), 1);
    QCOMPARE(removable.count(), 1);
    QCOMPARE(group.removableMemberCount(), 1);
    QCOMPARE(count.count(), 1);

    // Removing only non-members changes nothing and emits no count change.
    group.removeMembers({ &owner });
    QCOMPARE(count.count(), 1);

    // An empty group has max id 0, a default rank, an empty summary and is not user removable.
    group.removeMembers({ members.at(0), members.at(2) });
    QCOMPARE(group.memberCount(), 0);
    QCOMPARE(group.maxMemberId(), 0u);
    QCOMPARE(group.rank(), NotificationRank());
    QCOMPARE(group.summary(), QString());
    QCOMPARE(group.userRemovable(), false);
}

void tst_NotificationGroup::destroyedMemberLeaves()
{
    QObject owner;
    NotificationGroup group(QVariant("key"));
    QuilletNotification *gone = makeMember({ { "id", 5 }, { "second", 5 }, { "summary", "x" } }, &owner);
    group.addMembers({ makeMember({ { "id", 1 }, { "second", 1 }, { "summary", "y" } }, &owner), gone });
    QSignalSpy count(&group, &NotificationGroup::memberCountChanged);

    // Deleting a member removes it from the group, and the group's id and summary fall back to the
    // one remaining member.
    delete gone;
    QCOMPARE(count.count(), 1);
    QCOMPARE(group.memberIds(), QList<uint>({ 1 }));
    QCOMPARE(group.id(), 1u);
    QCOMPARE(group.summary(), QString("y"));
}

void tst_NotificationGroup::actionInvoked_data()
{
    QTest::addColumn<QList<QStringList>>("memberActions");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("reached");

    const QStringList reply { "reply", "Reply" };
    // The default action reaches members that list no actions.
    QTest::newRow("default without actions") << QList<QStringList> { {}, {} } << "default" << 2;
    QTest::newRow("common action") << QList<QStringList> { reply, reply } << "reply" << 2;
    // An action missing from one member is not forwarded to any member and logs a warning, which
    // this row expects.
    QTest::newRow("action of one member") << QList<QStringList> { reply, {} } << "reply" << 0;
    QTest::newRow("actions are case-sensitive") << QList<QStringList> { reply, reply } << "REPLY" << 0;
}

void tst_NotificationGroup::actionInvoked()
{
    QFETCH(QList<QStringList>, memberActions);
    QFETCH(QString, action);
    QFETCH(int, reached);

    QObject owner;
    NotificationGroup group(QVariant("key"));
    int calls = 0;
    uint id = 0;
    for (const QStringList &actions : memberActions) {
        QuilletNotification *member = makeMember({ { "id", ++id }, { "second", 1 }, { "actions", actions } }, &owner);
        // Each member's actionInvoked must carry the invoked name, and calls counts how many
        // members were reached.
        connect(member, &QuilletNotification::actionInvoked, this, [&](const QString &invoked) {
            QCOMPARE(invoked, action);
            ++calls;
        });
        group.addMember(member);
    }
    // The warning must be expected before the call that logs it.
    if (reached == 0)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Cannot invoke inconsistent action: \"%1\"").arg(action)));
    group.actionInvoked(action);
    QCOMPARE(calls, reached);
}

void tst_NotificationGroup::removeRequestedReachesEveryMember()
{
    QObject owner;
    NotificationGroup group(QVariant("key"));
    QSet<uint> asked;
    for (uint id = 1; id <= 3; ++id) {
        QuilletNotification *member = makeMember({ { "id", id }, { "second", 1 } }, &owner);
        connect(member, &QuilletNotification::removeRequested, this, [&asked, member] { asked.insert(member->id()); });
        group.addMember(member);
    }
    // removeRequested on the group is relayed to every member.
    group.removeRequested();
    QCOMPARE(asked, QSet<uint>({ 1, 2, 3 }));
}

QTEST_GUILESS_MAIN(tst_NotificationGroup)
#include "tst_notificationgroup.moc"
