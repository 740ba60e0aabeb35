// The home program on the reference shell, fed by real notify-send processes and closed over
// D-Bus by gdbus: the home window's notification groups follow. Hostile clients (python3-dbus)
// leave it running.
#include "homeapplication.h"
#include "homestartup.h"
#include "homewindow.h"
#include "korvonotificationgroupmodel.h"
#include "korvonotificationlistmodel.h"
#include "notificationgroup.h"
#include "notificationmanager.h"
#include "quilletnotification.h"
#include "testenvironment.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

namespace {

// One notification as notify-send sent it, kept in send order so each group's expected members and
// urgency can be rebuilt from the list.
struct Sent
{
    QString category;
    QString urgency;
    // The id notify-send printed; a zero id fails the test before it is stored.
    uint id;
};

// With -p notify-send prints the new notification's id. Both a non-zero exit and output that is
// not a number give 0, so callers treat 0 as failure.
uint notifySend(const QStringList &arguments)
{
    QByteArray output;
    if (TestEnvironment::run(QStringList { "notify-send", "-p" } + arguments, &output) != 0)
        return 0;
    return output.trimmed().toUInt();
}

// Closes through CloseNotification on the session bus, the same outside path notify-send's Notify
// takes. True only when gdbus exits with 0.
bool closeOverDBus(uint id)
{
    return TestEnvironment::run({ "gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications",
                                  "--object-path", "/org/freedesktop/Notifications", "--method",
                                  "org.freedesktop.Notifications.CloseNotification", QString::number(id) })
        == 0;
}

QList<uint> idsOf(const QList<Sent> &sent, const QString &category)
{
    QList<uint> ids;
    // Walking backwards yields newest first, the order a group lists its members in. For example,
    // ids sent as 5, 9, 13 in one category give [13, 9, 5].
    for (auto it = sent.crbegin(); it != sent.crend(); ++it) {
        if (it->category == category)
            ids.append(it->id);
    }
    return ids;
}

// A hostile client: publishes one notification with the action "open", the category
// "hostile.ROW" and the hints of a python expression (helpers below), and prints its id.
const char *const HostileClient = R"(
import base64, dbus, os, struct, sys
expression, row, marker = sys.argv[1], sys.argv[2], sys.argv[3]
fd = os.open(marker, os.O_RDONLY)
def u32(n): return struct.pack('>I', n)
def head(type_id): return u32(type_id) + b'\0'
def action(image):
    return 'com.example.Mail /com/example/Mail com.example.Mail open ' + base64.b64encode(image).decode()
def nested_lists(n): return (head(9) + u32(1)) * n + head(9) + u32(0)
def nested_arrays(n):
    value = dbus.Array([1], signature='i')
    for i in range(n):
        value = dbus.Array([value])
    return value
hints = {'category': 'hostile.' + row, 'x-korvo-test': 'kept'}
hints.update(eval(expression))
bus = dbus.SessionBus()
server = dbus.Interface(bus.get_object('org.freedesktop.Notifications', '/org/freedesktop/Notifications'),
                        'org.freedesktop.Notifications')
print(int(server.Notify('Hostile', 0, '', 'hostile', '', ['open', 'Open'], hints, 0)))
)";

// The descriptors of this process that are open on `path`.
int descriptorsOpenOn(const QString &path)
{
    int count = 0;
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    // Each entry in /proc/self/fd is a symbolic link to what that descriptor has open. Several
    // descriptors on one file are counted separately, and a file held by none gives 0.
    for (const QFileInfo &entry : descriptors.entryInfoList(QDir::Files | QDir::System)) {
        if (entry.symLinkTarget() == path)
            ++count;
    }
    return count;
}

// The visible items of that name below `root`. Delegates are found among the visual children:
// their object parent is not the item they are shown in.
QList<QQuickItem *> visibleItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    QList<QQuickItem *> items { root };
    // Breadth-first over childItems, root included. QQuickItem::isVisible reports effective
    // visibility, so items under a hidden parent are walked but not collected.
    while (!items.isEmpty()) {
        QQuickItem *item = items.takeFirst();
        if (item->objectName() == name && item->isVisible())
            found.append(item);
        items += item->childItems();
    }
    return found;
}

} // namespace

// All slots share the one HomeApplication built in main and run in declaration order. Each starts
// from the groups the previous one left: 4, then 3, 2, 3 and 2.
class tst_NotificationsOnShell : public QObject
{
    Q_OBJECT

public:
    // The application is only pointed to, not owned; main keeps it alive for the whole run.
    explicit tst_NotificationsOnShell(HomeApplication *application)
        : m_application(application)
    {
    }

private slots:
    void initTestCase();
    void groupsNotificationsFromNotifySend();
    void closingOverDBusUpdatesTheGroups();
    void shellDismissesAGroup();
    void shellInvokesAnAction();
    void qmlUsesTheLists();
    void hostileClientsLeaveItRunning_data();
    void hostileClientsLeaveItRunning();

private:
    QList<QQuickItem *> cards() const;
    QQuickItem *cardOf(NotificationGroup *group) const;
    void click(QQuickItem *item);

    HomeApplication *m_application;
    // Set by initTestCase; every later slot uses it unchecked.
    KorvoNotificationGroupModel *m_groups = nullptr;
    // Filled by groupsNotificationsFromNotifySend and read there to derive expected members and
    // urgencies.
    QList<Sent> m_sent;
};

void tst_NotificationsOnShell::initTestCase()
{
    // A scratch home directory, so the start-up reads no state left over from an earlier run.
    HomeStartup::Paths paths;
    paths.homeDirectory = TestEnvironment::makeScratchDirectory("home");
    HomeStartup startup(paths);
    startup.run(m_application);
    QObject *home = m_application->mainWindowInstance()->rootObject();
    QVERIFY(home);
    // Found by object name below the home window's root object, so it is the model the shown cards
    // are bound to.
    m_groups = home->findChild<KorvoNotificationGroupModel *>("notificationGroups");
    QVERIFY(m_groups);
    // Waits with the event loop running until the model has loaded, so the later counts start from
    // its full contents.
    QTRY_VERIFY(m_groups->populated());
}

// 20 notifications in 4 categories with mixed urgencies: 4 groups, the one with the newest
// notification first, each holding its category's notifications newest first.
void tst_NotificationsOnShell::groupsNotificationsFromNotifySend()
{
    const QStringList categories { "email.arrived", "im.received", "x-korvo.calendar", "device" };
    const QStringList urgencies { "low", "normal", "critical" };
    // Each digit indexes categories. The last sends are i = 16 (im.received), 17 (email.arrived),
    // 18 (device) and 19 (x-korvo.calendar), so newest first the groups run calendar, device,
    // email, im. That is expectedOrder.
    const QString order = "01230123012301231032"; // each category five times; the last ones 1, 0, 3, 2
    for (int i = 0; i < order.count(); ++i) {
        const QString category = categories.at(order.at(i).digitValue());
        // Urgency cycles low, normal, critical with i. Email, for instance, is sent at i = 0, 4,
        // 8, 12 and 17, that is i % 3 = 0, 1, 2, 0, 2, so its group must report 2 (critical).
        const QString urgency = urgencies.at(i % 3);
        const uint id = notifySend({ "-a", "app " + category, "-c", category, "-u", urgency,
                                     QStringLiteral("Summary %1").arg(i), QStringLiteral("Body %1").arg(i) });
        QVERIFY(id != 0);
        m_sent.append({ category, urgency, id });
    }

    // The model takes in notifications asynchronously, so the count is polled until all twenty
    // have arrived.
    QTRY_COMPARE(m_groups->itemCount(), 4);
    const QStringList expectedOrder { categories.at(2), categories.at(3), categories.at(0), categories.at(1) };
    for (int row = 0; row < 4; ++row) {
        NotificationGroup *group = m_groups->get(row);
        QCOMPARE(group->category(), expectedOrder.at(row));
        QCOMPARE(group->memberIds(), idsOf(m_sent, expectedOrder.at(row)));
        QCOMPARE(group->appName(), "app " + expectedOrder.at(row));
        QCOMPARE(group->summary(), QString()); // members' summaries differ
        // The expected group urgency is the highest index into urgencies among that category's
        // sends: low 0, normal 1, critical 2.
        int urgency = 0;
        for (const Sent &sent : qAsConst(m_sent)) {
            if (sent.category == group->category())
                urgency = qMax(urgency, urgencies.indexOf(sent.urgency));
        }
        QCOMPARE(group->urgency(), urgency);
    }

    // The home window shows each group: application, the newest summary and body, the count.
    QTRY_COMPARE(cards().count(), 4);
    // The top card is the calendar group: its newest member is send 19, and it holds five.
    QQuickItem *top = cardOf(m_groups->get(0));
    QVERIFY(top);
    QCOMPARE(top->findChild<QObject *>("appName")->property("text").toString(), "app " + expectedOrder.at(0));
    QCOMPARE(top->findChild<QObject *>("summary")->property("text").toString(), QString("Summary 19"));
    QCOMPARE(top->findChild<QObject *>("body")->property("text").toString(), QString("Body 19"));
    QCOMPARE(top->findChild<QObject *>("memberCount")->property("text").toString(), QString("5"));
}

void tst_NotificationsOnShell::closingOverDBusUpdatesTheGroups()
{
    // The newest notification of the top group goes: the group keeps four and, its newest member
    // now older than those of the others, drops to the bottom.
    NotificationGroup *calendar = m_groups->get(0);
    // Taken before closing, because the list is read again afterwards and compared with its tail.
    const QList<uint> calendarIds = calendar->memberIds();
    QVERIFY(closeOverDBus(calendarIds.first()));
    QTRY_COMPARE(calendar->memberCount(), 4);
    QCOMPARE(calendar->memberIds(), calendarIds.mid(1));
    // After send 19 goes, calendar's newest is send 14. Device (18), email (17) and im (16) are
    // all newer, so calendar falls to row 3.
    QCOMPARE(m_groups->indexOf(calendar), 3);

    // Its last member gone, a group's row goes.
    NotificationGroup *email = nullptr;
    // Searched by category, because the rows have just been reordered.
    for (int row = 0; row < m_groups->itemCount(); ++row) {
        if (m_groups->get(row)->category() == QLatin1String("email.arrived"))
            email = m_groups->get(row);
    }
    QVERIFY(email);
    // The group object is destroyed once its last member goes. The guard turns null then, where
    // the raw pointer would dangle.
    QPointer<NotificationGroup> emailGuard = email;
    const QList<uint> emailIds = email->memberIds();
    for (uint id : emailIds)
        QVERIFY(closeOverDBus(id));
    QTRY_COMPARE(m_groups->itemCount(), 3);
    // A null guard shows the object itself went, not just its row.
    QTRY_VERIFY(!emailGuard);
    for (int row = 0; row < 3; ++row)
        QVERIFY(m_groups->get(row)->category() != QLatin1String("email.arrived"));
    QTRY_COMPARE(cards().count(), 3);
}

void tst_NotificationsOnShell::shellDismissesAGroup()
{
    // Row 0 is now device, whose newest member is send 18.
    NotificationGroup *group = m_groups->get(0);
    QPointer<NotificationGroup> guard = group;
    const QList<uint> ids = group->memberIds();
    // Connected before the click, so every close the dismissal causes is recorded.
    QSignalSpy closed(NotificationManager::instance(), &NotificationManager::NotificationClosed);

    QQuickItem *card = cardOf(group);
    QVERIFY(card);
    click(card->findChild<QQuickItem *>("dismiss"));
    QTRY_COMPARE(m_groups->itemCount(), 2);
    // Each member of the dismissed group is closed one by one: one signal per id, each with the id
    // first and the reason second.
    QCOMPARE(closed.count(), ids.count());
    for (const QList<QVariant> &signal : qAsConst(closed)) {
        QVERIFY(ids.contains(signal.at(0).toUInt()));
        QCOMPARE(signal.at(1).toUInt(), uint(NotificationManager::NotificationDismissedByUser));
    }
    QTRY_VERIFY(!guard);
}

// notify-send waits for the action it offers and prints its name once the user picks it.
void tst_NotificationsOnShell::shellInvokesAnAction()
{
    // Started without waiting: notify-send -A stays running until an action is chosen, and its
    // standard output is read later.
    QProcess sender;
    sender.start("notify-send", { "-a", "Mail", "-c", "email.arrived", "-A", "reply=Reply", "Lunch?", "Noon" });
    QVERIFY(sender.waitForStarted());
    // The new mail notification is the newest of all, so it forms its own email group at row 0 and
    // the count goes from 2 to 3.
    QTRY_COMPARE(m_groups->itemCount(), 3);
    NotificationGroup *mail = m_groups->get(0);
    QCOMPARE(mail->category(), QString("email.arrived"));
    QCOMPARE(mail->actions(), QStringList({ "reply", "Reply" }));

    QQuickItem *card = cardOf(mail);
    QVERIFY(card);
    // Delegate buttons are named "action:" plus the action key. They are polled for because the
    // card builds them after the group appears.
    QTRY_COMPARE(visibleItems(card, "action:reply").count(), 1);
    click(visibleItems(card, "action:reply").first());
    // Choosing the action makes notify-send print the key and exit. The notification closes with
    // it, taking the count back to 2.
    QTRY_COMPARE(sender.state(), QProcess::NotRunning);
    QCOMPARE(sender.readAllStandardOutput().trimmed(), QByteArray("reply"));
    QCOMPARE(sender.exitCode(), 0);
    QTRY_COMPARE(m_groups->itemCount(), 2);
}

// The cards the home window shows.
// QML hands id lists and filters to the list model and reads them back, and reads a group's
// member ids; the group type itself is not creatable.
void tst_NotificationsOnShell::qmlUsesTheLists()
{
    // Sent straight to the manager, not over D-Bus. Both get category x and an expiry of -1.
    const uint first = NotificationManager::instance()->Notify("a", 0, QString(), "one", "b", {}, { { "category", "x" } }, -1);
    const uint second = NotificationManager::instance()->Notify("a", 0, QString(), "two", "b", {}, { { "category", "x" } }, -1);
    QQmlComponent component(m_application->engine());
    component.setData(QStringLiteral("import QtQml 2.2\n"
                                     "import com.korvo.quillet 0.1\n"
                                     "QtObject {\n"
                                     "    property KorvoNotificationListModel list: KorvoNotificationListModel {\n"
                                     "        filterIds: [%1, %2]\n"
                                     "        filters: [{ property: 'category', comparator: '==', value: 'x' }]\n"
                                     "    }\n"
                                     "    property KorvoNotificationGroupModel groups: KorvoNotificationGroupModel {\n"
                                     "        sourceModel: list\n"
                                     "        groupProperty: 'category'\n"
                                     "    }\n"
                                     "    property var ids: list.filterIds\n"
                                     "    property string comparator: list.filters[0].comparator\n"
                                     "    property var memberIds: groups.itemCount > 0 ? groups.get(0).memberIds : []\n"
                                     "}\n")
                          .arg(first)
                          .arg(second)
                          .toUtf8(),
                      QUrl("file:///tst_lists.qml"));
    // Owning the created object destroys both models when the test ends.
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *list = object->property("list").value<KorvoNotificationListModel *>();
    QCOMPARE(list->filterIds(), QList<uint>({ first, second }));
    QCOMPARE(object->property("ids").toList(), QVariantList({ first, second }));
    QCOMPARE(object->property("comparator").toString(), QString("=="));
    // A group lists members newest first, so second comes before first. The value is polled
    // because the group model fills after creation.
    QTRY_COMPARE(object->property("memberIds").toList(), QVariantList({ second, first }));

    QQmlComponent group(m_application->engine());
    group.setData("import com.korvo.quillet 0.1\nNotificationGroup {}\n", QUrl("file:///tst_group.qml"));
    // Loading a bare NotificationGroup must fail with this error, so QML can only get groups from
    // a model.
    QVERIFY2(group.errorString().contains("NotificationGroup is not a type"), qPrintable(group.errorString()));
    // Closed so that the later slots see the shell's groups unchanged.
    NotificationManager::instance()->CloseNotification(first);
    NotificationManager::instance()->CloseNotification(second);
}

void tst_NotificationsOnShell::hostileClientsLeaveItRunning_data()
{
    // A python expression the client evaluates and merges over its category and x-korvo-test
    // hints.
    QTest::addColumn<QString>("hints");
    // The hint keys the stored notification must still have; every other key must have been
    // dropped.
    QTest::addColumn<QStringList>("kept");

    const QStringList plain { "category", "x-korvo-test" };
    const QString remoteAction = QStringLiteral("x-korvo-remote-action-open");
    // The remote action hint stays whenever its value is accepted; only the row over the size
    // limit drops it.
    const QStringList withAction = plain + QStringList { remoteAction };
    // QDataStream reserved room for the count it read: this aborted the process.
    QTest::newRow("remote action: list of 2^31 - 1 elements")
        << "{'" + remoteAction + "': action(head(9) + u32(0x7fffffff))}" << withAction;
    QTest::newRow("remote action: 10000 nested lists")
        << "{'" + remoteAction + "': action(nested_lists(10000))}" << withAction;
    QTest::newRow("remote action: 200000 nested lists, over the size limit")
        << "{'" + remoteAction + "': action(nested_lists(200000))}" << plain;
    QTest::newRow("remote action: registered type")
        << "{'" + remoteAction + "': action(u32(1024) + b'\\0' + u32(13) + b'QDBusVariant\\0')}" << withAction;
    QTest::newRow("remote action: invalid UTF-8 bytes")
        << "{'" + remoteAction + "': dbus.ByteArray(b'com.example.Mail /a com.example.Mail open \\xff\\xfe')}"
        << withAction;
    // Descriptor rows send the marker file's descriptor. Such hints are dropped, and the test then
    // checks that this process keeps none of them open.
    QTest::newRow("descriptor") << "{'x-fd': dbus.types.UnixFd(fd)}" << plain;
    QTest::newRow("descriptors in a structure")
        << "{'x-fds': dbus.Struct((1, dbus.Array([dbus.types.UnixFd(fd)] * 3, signature='h')))}" << plain;
    QTest::newRow("descriptor as a dictionary key")
        << "{'x-map': dbus.Dictionary({dbus.types.UnixFd(fd): 'v'}, signature='hs')}" << plain;
    QTest::newRow("object path and signature")
        << "{'x-path': dbus.ObjectPath('/a/b'), 'x-signature': dbus.Signature('s')}" << plain;
    // Variants three levels deep are kept, four are dropped, so the limit lies between them;
    // arrays likewise between 7 and 30.
    QTest::newRow("variants nested within the limit")
        << "{'x-variant': dbus.String('v', variant_level=3)}" << plain + QStringList { "x-variant" };
    QTest::newRow("variants nested too deep") << "{'x-variant': dbus.String('v', variant_level=4)}" << plain;
    QTest::newRow("arrays nested within the limit")
        << "{'x-arrays': nested_arrays(7)}" << plain + QStringList { "x-arrays" };
    QTest::newRow("arrays nested too deep") << "{'x-arrays': nested_arrays(30)}" << plain;
    QTest::newRow("1 MiB string") << "{'x-big': 'x' * (1 << 20)}" << plain;
    QTest::newRow("100000 integers") << "{'x-many': dbus.Array(range(100000), signature='i')}" << plain;
    QTest::newRow("long key") << "{'x' * 300: 1}" << plain;
    // Both keys survive despite the invalid bytes, so kept lists category and x-korvo-timestamp.
    QTest::newRow("invalid UTF-8 bytes for text")
        << "{'category': dbus.ByteArray(b'\\xff\\xfe'), 'x-korvo-timestamp': dbus.ByteArray(b'\\xc3')}"
        << plain + QStringList { "x-korvo-timestamp" };
    // 64 are kept, in key order: "category" and the first 63 of these, not "x-korvo-test".
    QStringList first63 { "category" };
    // Zero-padded to match python's '%03d' names. Since 'h' sorts before 'k', x-h000 to x-h099 all
    // precede x-korvo-test, and only category plus x-h000 to x-h062 fit among the 64.
    for (int i = 0; i < 63; ++i)
        first63.append(QStringLiteral("x-h%1").arg(i, 3, 10, QLatin1Char('0')));
    QTest::newRow("100 hints") << "{'x-h%03d' % i: i for i in range(100)}" << first63;
}

void tst_NotificationsOnShell::hostileClientsLeaveItRunning()
{
    QFETCH(QString, hints);
    QFETCH(QStringList, kept);

    // An empty file for the client to open read-only and send as a descriptor. Afterwards no
    // descriptor on it may remain in this process.
    const QString marker = TestEnvironment::makeScratchDirectory("hostile") + "/marker";
    QFile markerFile(marker);
    QVERIFY(markerFile.open(QIODevice::WriteOnly));
    markerFile.close();
    QByteArray output;
    // A number derived from the data tag, so each row's notification carries its own category
    // hostile.<number>.
    const QString row = QString::number(qHash(QString(QTest::currentDataTag())));
    // The client must exit with 0 and print its id. Its output also becomes the failure message
    // when no notification matches.
    QCOMPARE(TestEnvironment::run({ "/usr/bin/python3", "-c", HostileClient, hints, row, marker }, &output), 0);
    const uint id = output.trimmed().toUInt();
    QuilletNotification *notification = NotificationManager::instance()->notification(id);
    QVERIFY2(notification, output.constData());

    // Only the offending hints are dropped, and they leave no descriptor open in this process.
    QStringList keys = notification->hints().keys();
    // Both lists are sorted, because hint key order is not compared.
    keys.sort();
    kept.sort();
    QCOMPARE(keys, kept);
    QCOMPARE(descriptorsOpenOn(marker), 0);

    // The group shows it; choosing its action is where a remote action is decoded.
    NotificationGroup *group = nullptr;
    // Found by member id, not by row, since the rows shift as notifications come and go.
    for (int i = 0; i < m_groups->itemCount() && !group; ++i) {
        if (m_groups->get(i)->memberIds().contains(id))
            group = m_groups->get(i);
    }
    QVERIFY(group);
    QCOMPARE(group->actions(), QStringList({ "open", "Open" }));
    // Called directly rather than through a click; the notification must be gone afterwards.
    group->actionInvoked("open");
    QVERIFY(!NotificationManager::instance()->notification(id));

    // A plain notify-send must still be answered after the hostile client.
    QVERIFY(notifySend({ "-a", "after", "still answering" }) != 0);
}

QList<QQuickItem *> tst_NotificationsOnShell::cards() const
{
    // Cards are items named notificationGroup anywhere below the home window's root that are
    // effectively visible.
    return visibleItems(qobject_cast<QQuickItem *>(m_application->mainWindowInstance()->rootObject()),
                        QStringLiteral("notificationGroup"));
}

// Matches a card by its "group" property; nullptr when no shown card is bound to that group.
QQuickItem *tst_NotificationsOnShell::cardOf(NotificationGroup *group) const
{
    for (QQuickItem *card : cards()) {
        if (card->property("group").value<QObject *>() == group)
            return card;
    }
    return nullptr;
}

void tst_NotificationsOnShell::click(QQuickItem *item)
{
    QVERIFY(item);
    QQuickWindow *window = item->window();
    QVERIFY(window);
    // The item's centre in scene coordinates, the frame QTest::mouseClick expects for a window.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

int main(int argc, char **argv)
{
    // Called before the application is constructed, so its engine loads the reference shell from
    // the build tree.
    HomeStartup::addQmlDirectory(); // the reference shell of the build tree
    HomeApplication application(argc, argv, QString());
    tst_NotificationsOnShell test(&application);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_notificationsonshell.moc"
