/*
 * Tests MGConfItem and MDConfGroup against a live dconf, checking values in both directions with
 * the dconf command-line tool run through TestEnvironment::run. All keys live below
 * /quillet/test/, and data-driven rows build their key from the row tag. Changes made outside the
 * item arrive asynchronously, so those checks wait with QTRY while the event loop runs. Changes
 * made through an item are checked right after set() without waiting. Every write that dconf must
 * then read is followed by sync().
 */
#include "mdconfgroup.h"
#include "mgconfitem.h"
#include "testenvironment.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Returns what dconf prints for the key, trimmed of the trailing newline. An unset key prints
// nothing, so the result is then an empty string.
QString dconfRead(const QString &key)
{
    QByteArray output;
    TestEnvironment::run({ QStringLiteral("dconf"), QStringLiteral("read"), key }, &output);
    return QString::fromUtf8(output).trimmed();
}

// The value must be a GVariant text literal, so strings carry their own quotes, e.g. "'Operator'".
// Returns true only when the tool exits with 0.
bool dconfWrite(const QString &key, const QString &value)
{
    return TestEnvironment::run({ QStringLiteral("dconf"), QStringLiteral("write"), key, value }) == 0;
}

// Builds the value that the "list of maps" literal in externalWriteReachesItem_data describes: two
// maps of mixed types, one of them holding a nested string list.
QVariantList listOfMaps()
{
    return { QVariantMap { { QStringLiteral("name"), QStringLiteral("terms") }, { QStringLiteral("count"), 3 } },
             QVariantMap { { QStringLiteral("flag"), true },
                           { QStringLiteral("tags"), QStringList { QStringLiteral("a"), QStringLiteral("b") } } } };
}

} // namespace

class tst_MGConfItem : public QObject
{
    Q_OBJECT

private slots:
    void externalWriteReachesItem_data();
    void externalWriteReachesItem();
    void itemWriteIsReadByDconf_data();
    void itemWriteIsReadByDconf();
    void listOfMapsRoundTrips();
    void ownWriteNotifiesOnceAndAtOnce();
    void unsetMakesValueInvalid();
    void groupReadsAndWritesKeysBelowItsPath();
};

void tst_MGConfItem::externalWriteReachesItem_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("bool") << "true" << QVariant(true);
    QTest::newRow("int") << "42" << QVariant(42);
    QTest::newRow("double") << "2.5" << QVariant(2.5);
    QTest::newRow("string") << "'Operator'" << QVariant(QStringLiteral("Operator"));
    QTest::newRow("string list") << "['x', 'y']"
                                 << QVariant(QStringList { QStringLiteral("x"), QStringLiteral("y") });
    QTest::newRow("list of maps") << "[{'name': <'terms'>, 'count': <3>}, {'flag': <true>, 'tags': <['a', 'b']>}]"
                                  << QVariant(listOfMaps());
}

void tst_MGConfItem::externalWriteReachesItem()
{
    QFETCH(QString, literal);
    QFETCH(QVariant, expected);

    // The row tag without blanks names the key, so row "string list" uses
    // /quillet/test/external/stringlist.
    const QString key = QStringLiteral("/quillet/test/external/") + QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' '));
    MGConfItem item(key);
    // The key must start out unset. A value left over from an earlier run makes the row fail here.
    QVERIFY(!item.value().isValid());
    QSignalSpy changed(&item, &MGConfItem::valueChanged);

    QVERIFY(dconfWrite(key, literal));
    // dconf reports the external write later, so QTRY keeps the event loop running until exactly
    // one valueChanged has arrived.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(item.value(), expected);
}

void tst_MGConfItem::itemWriteIsReadByDconf_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("printed");

    QTest::newRow("bool") << QVariant(false) << "false";
    QTest::newRow("int") << QVariant(-7) << "-7";
    QTest::newRow("double") << QVariant(0.25) << "0.25";
    // The stored string holds an apostrophe, so dconf prints it inside double quotes instead of
    // single ones.
    QTest::newRow("string") << QVariant(QStringLiteral("it's")) << "\"it's\"";
    QTest::newRow("string list") << QVariant(QStringList { QStringLiteral("a.desktop"), QStringLiteral("b") })
                                 << "['a.desktop', 'b']";
    QTest::newRow("list of maps") << QVariant(QVariantList { QVariantMap { { QStringLiteral("k"), QStringLiteral("v") } } })
                                  << "[{'k': <'v'>}]";
}

void tst_MGConfItem::itemWriteIsReadByDconf()
{
    QFETCH(QVariant, value);
    QFETCH(QString, printed);

    const QString key = QStringLiteral("/quillet/test/written/") + QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' '));
    MGConfItem item(key);
    item.set(value);
    // sync() comes before dconfRead so that the external reader sees the write.
    item.sync();
    QCOMPARE(dconfRead(key), printed);
}

void tst_MGConfItem::listOfMapsRoundTrips()
{
    const QString key = QStringLiteral("/quillet/test/roundtrip");
    {
        MGConfItem writer(key);
        writer.set(listOfMaps());
        writer.sync();
    }
    // A second process reads what was stored, not a cached copy.
    QByteArray output;
    // dump prints the keys below the directory as name=value lines, so "roundtrip=" shows that the
    // key was stored.
    QCOMPARE(TestEnvironment::run({ QStringLiteral("dconf"), QStringLiteral("dump"), QStringLiteral("/quillet/test/") }, &output), 0);
    QVERIFY2(output.contains("roundtrip="), output.constData());

    // A fresh item reads the stored value and must decode the nested maps to the same list.
    MGConfItem reader(key);
    QCOMPARE(reader.value(), QVariant(listOfMaps()));
}

void tst_MGConfItem::ownWriteNotifiesOnceAndAtOnce()
{
    const QString key = QStringLiteral("/quillet/test/own");
    MGConfItem item(key);
    MGConfItem sibling(key);
    QSignalSpy itemChanged(&item, &MGConfItem::valueChanged);
    QSignalSpy siblingChanged(&sibling, &MGConfItem::valueChanged);

    item.set(QStringLiteral("first"));
    // set() emits valueChanged on both items sharing the key before it returns, without any event
    // loop run.
    QCOMPARE(itemChanged.count(), 1);
    QCOMPARE(siblingChanged.count(), 1);
    QCOMPARE(sibling.value(), QVariant(QStringLiteral("first")));

    // dconf's later echo of the same write changes nothing, nor does storing an equal value.
    item.set(QStringLiteral("first"));
    item.sync();
    // Gives dconf's change notification time to arrive. Neither count may move above 1.
    QTest::qWait(300);
    QCOMPARE(itemChanged.count(), 1);
    QCOMPARE(siblingChanged.count(), 1);
    QCOMPARE(dconfRead(key), QStringLiteral("'first'"));
}

void tst_MGConfItem::unsetMakesValueInvalid()
{
    const QString key = QStringLiteral("/quillet/test/unset");
    MGConfItem item(key);
    item.set(5);
    // While a value is stored, the default passed to value() is ignored.
    QCOMPARE(item.value(QVariant(1)), QVariant(5));
    QSignalSpy changed(&item, &MGConfItem::valueChanged);

    item.unset();
    QCOMPARE(changed.count(), 1);
    QVERIFY(!item.value().isValid());
    // After unset() the default passed to value() comes back instead.
    QCOMPARE(item.value(QVariant(1)), QVariant(1));

    item.set(6);
    // Setting an invalid QVariant removes the key, as unset() does: after sync() dconf prints
    // nothing for it.
    item.set(QVariant());
    item.sync();
    QVERIFY(!item.value().isValid());
    QCOMPARE(dconfRead(key), QString());
}

void tst_MGConfItem::groupReadsAndWritesKeysBelowItsPath()
{
    MDConfGroup group;
    group.setPath(QStringLiteral("/quillet/test/group/"));
    // path() drops the trailing slash that setPath was given.
    QCOMPARE(group.path(), QStringLiteral("/quillet/test/group"));
    // The key is not stored yet, so the default true is returned.
    QCOMPARE(group.value(QStringLiteral("enabled"), true), QVariant(true));

    group.setValue(QStringLiteral("enabled"), false);
    group.sync();
    QCOMPARE(dconfRead(QStringLiteral("/quillet/test/group/enabled")), QStringLiteral("false"));
    QCOMPARE(group.value(QStringLiteral("enabled"), true), QVariant(false));

    QSignalSpy changed(&group, &MDConfGroup::valueChanged);
    // The literal '12' stores a string, not a number.
    QVERIFY(dconfWrite(QStringLiteral("/quillet/test/group/count"), QStringLiteral("'12'")));
    QTRY_VERIFY(!changed.isEmpty());
    // The first signal argument is the key relative to the group path, not the full dconf path.
    QCOMPARE(changed.first().first().toString(), QStringLiteral("count"));
    // With Int requested, the string "12" converts to 12. A map cannot be made from it, so that
    // request returns the default 0.
    QCOMPARE(group.value(QStringLiteral("count"), 0, QMetaType::Int), QVariant(12));
    QCOMPARE(group.value(QStringLiteral("count"), 0, QMetaType::QVariantMap), QVariant(0));
}

QTEST_GUILESS_MAIN(tst_MGConfItem)
#include "tst_mgconfitem.moc"
