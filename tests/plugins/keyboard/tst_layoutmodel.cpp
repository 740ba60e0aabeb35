/*
 * Tests LayoutModel, which reads keyboard layouts from INI ".conf" files in a directory and
 * exposes one row per group. Rows are sorted by display name. The model keeps two configuration
 * keys in step with the rows: the list of enabled layouts and the active layout. init() clears
 * both keys before each case. A fresh model therefore starts with no stored list, and it writes
 * one with every layout enabled. makeModel() attaches a QAbstractItemModelTester so that each case
 * also checks model consistency.
 */
#include "layout.h"
#include "layoutmodel.h"
#include "mgconfitem.h"
#include "testenvironment.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

// Both keys are shared with the model under test, so these helpers read exactly what the model
// wrote.
const QString EnabledKey = QStringLiteral("/velmora/text_input/enabled_layouts");
const QString ActiveKey = QStringLiteral("/velmora/text_input/active_layout");

void writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
}

QStringList enabledList()
{
    return MGConfItem(EnabledKey).value().toStringList();
}

QString active()
{
    return MGConfItem(ActiveKey).value().toString();
}

QStringList ids(const LayoutModel &model)
{
    QStringList result;
    for (int row = 0; row < model.rowCount(); ++row)
        result.append(qobject_cast<Layout *>(model.get(row))->layout());
    return result;
}

} // namespace

class TestLayoutModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void loading();
    void enabledFollowsKey();
    void disablingActive_data();
    void disablingActive();
    void activeLayoutIsEnabled();
    void setEnabled();
    void missingDirectory();

private:
    std::unique_ptr<LayoutModel> makeModel();
    QString m_directory;
};

void TestLayoutModel::initTestCase()
{
    m_directory = TestEnvironment::makeScratchDirectory(QStringLiteral("layouts"));
    // Groups in a file in the order QSettings lists them ("alpha" before "zeta"); files in name
    // order ignoring case ("A.conf" before "b.conf"); a broken file and a file of another suffix
    // add nothing.
    writeFile(m_directory + "/b.conf",
              "[zeta]\nname=zeta\nlanguageCode=ZZ\nhandler=Xt9Handler.qml\nsettings=zeta.qml\n"
              "; a comment\n[alpha]\nname = Alpha\nlanguageCode=AA\n");
    writeFile(m_directory + "/A.conf",
              "[emoji]\nname=Emoji\ntype=emojis\n\n[empty]\n");
    // The line that is not a setting makes the file unreadable, so its group must not appear.
    // d.txt is skipped for its suffix alone.
    writeFile(m_directory + "/c.conf", "[broken]\nname=Broken\nthis line is no setting\n");
    writeFile(m_directory + "/d.txt", "[other]\nname=Other\n");
}

void TestLayoutModel::init()
{
    MGConfItem enabled(EnabledKey);
    enabled.unset();
    MGConfItem activeItem(ActiveKey);
    activeItem.unset();
    // The sync makes sure the unset values are stored before the next model reads the keys.
    enabled.sync();
}

std::unique_ptr<LayoutModel> TestLayoutModel::makeModel()
{
    auto model = std::make_unique<LayoutModel>(m_directory);
    // The tester is parented to the model, so it is destroyed with it. Any consistency failure
    // fails the running test.
    new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, model.get());
    return model;
}

void TestLayoutModel::loading()
{
    auto model = makeModel();

    // Rows in display-name order; the enabled list first stored in loading order.
    QCOMPARE(ids(*model), (QStringList{"alpha", "emoji", "empty", "zeta"}));
    QCOMPARE(enabledList(), (QStringList{"emoji", "empty", "alpha", "zeta"}));
    // The order of the settings reader itself.
    QCOMPARE(QSettings(m_directory + "/b.conf", QSettings::IniFormat).childGroups(), (QStringList{"alpha", "zeta"}));
    QCOMPARE(model->property("count").toInt(), 4);
    QCOMPARE(model->enabledCount(), 4);

    const QModelIndex zeta = model->index(3, 0);
    QCOMPARE(zeta.data(LayoutModel::NameRole).toString(), QStringLiteral("zeta"));
    QCOMPARE(zeta.data(LayoutModel::LanguageCodeRole).toString(), QStringLiteral("ZZ"));
    QCOMPARE(zeta.data(LayoutModel::EnabledRole).toBool(), true);
    QCOMPARE(zeta.data(LayoutModel::HandlerRole).toString(), QStringLiteral("Xt9Handler.qml"));
    QCOMPARE(zeta.data(LayoutModel::SettingsRole).toString(), QStringLiteral("zeta.qml"));
    QCOMPARE(zeta.data(LayoutModel::TypeRole).toString(), QString());
    // The model answers only its own roles, so DisplayRole gives an invalid value.
    QVERIFY(!zeta.data(Qt::DisplayRole).isValid());

    // A group without keys takes the defaults.
    const QModelIndex empty = model->index(2, 0);
    QCOMPARE(empty.data(LayoutModel::NameRole).toString(), QStringLiteral("unknown_name"));
    QCOMPARE(empty.data(LayoutModel::LanguageCodeRole).toString(), QStringLiteral("unknown_code"));

    QCOMPARE(model->roleNames().value(LayoutModel::NameRole), QByteArray("name"));
    QCOMPARE(model->roleNames().value(LayoutModel::TypeRole), QByteArray("type"));
    // Custom roles start right after Qt::UserRole (256).
    QCOMPARE(int(LayoutModel::NameRole), 257);

    QCOMPARE(model->getLayoutIndex(QStringLiteral("emoji")), 1);
    // Lookup is by group identifier and is case-sensitive, and a miss gives −1. get() returns
    // nullptr for any row outside 0..3.
    QCOMPARE(model->getLayoutIndex(QStringLiteral("Emoji")), -1);
    QCOMPARE(model->get(-1), nullptr);
    QCOMPARE(model->get(4), nullptr);
}

void TestLayoutModel::enabledFollowsKey()
{
    auto model = makeModel();
    auto *zeta = qobject_cast<Layout *>(model->get(3));
    QSignalSpy dataChanged(model.get(), &QAbstractItemModel::dataChanged);
    QSignalSpy enabledChanged(zeta, &Layout::enabledChanged);
    QSignalSpy countChanged(model.get(), &LayoutModel::enabledCountChanged);
    QSignalSpy listChanged(model.get(), &LayoutModel::enabledLayoutsChanged);

    // The key is changed from outside the model. The model picks this up through the key's change
    // notification, which is why the next check polls.
    MGConfItem(EnabledKey).set(QStringList{"alpha", "emoji", "empty"});

    QTRY_COMPARE(model->enabledCount(), 3);
    QCOMPARE(countChanged.count(), 1);
    QVERIFY(listChanged.count() >= 1);
    QCOMPARE(enabledChanged.count(), 1);
    QCOMPARE(zeta->enabled(), false);
    // Views bound to the role learn of the change.
    QCOMPARE(dataChanged.count(), 1);
    QCOMPARE(dataChanged.at(0).at(0).value<QModelIndex>().row(), 3);
    QCOMPARE(dataChanged.at(0).at(2).value<QVector<int>>(), QVector<int>{LayoutModel::EnabledRole});
    QCOMPARE(model->index(3, 0).data(LayoutModel::EnabledRole).toBool(), false);
}

void TestLayoutModel::disablingActive_data()
{
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("activeLayout");
    QTest::addColumn<QString>("disabled");
    QTest::addColumn<QString>("expectedActive");

    // Disabling the active zeta moves the active layout to alpha, the first enabled row by display
    // name, even though zeta was first in the stored list.
    QTest::newRow("moves to first enabled in display order")
        << QStringList{"zeta", "emoji", "empty", "alpha"} << "zeta" << "zeta" << "alpha";
    // The emoji row (type emojis) is passed over, so zeta becomes active after alpha is disabled.
    QTest::newRow("skips emoji layouts")
        << QStringList{"emoji", "alpha", "zeta"} << "alpha" << "alpha" << "zeta";
    // When only emoji layouts remain enabled, no replacement is chosen, and the active key keeps
    // its old value.
    QTest::newRow("only emoji left keeps active")
        << QStringList{"emoji", "zeta"} << "zeta" << "zeta" << "zeta";
    QTest::newRow("disabling another layout keeps active")
        << QStringList{"alpha", "zeta"} << "zeta" << "alpha" << "zeta";
}

void TestLayoutModel::disablingActive()
{
    QFETCH(QStringList, enabled);
    QFETCH(QString, activeLayout);
    QFETCH(QString, disabled);
    QFETCH(QString, expectedActive);

    MGConfItem(EnabledKey).set(enabled);
    MGConfItem(ActiveKey).set(activeLayout);
    auto model = makeModel();

    QSignalSpy dataChanged(model.get(), &QAbstractItemModel::dataChanged);
    // setEnabled writes the enabled key right away, since the list and the active key are checked
    // without waiting. The count updates only after the key notification, hence the poll below.
    model->setEnabled(model->getLayoutIndex(disabled), false);
    QCOMPARE(dataChanged.count(), 1);

    QStringList expectedList = enabled;
    expectedList.removeAll(disabled);
    QCOMPARE(enabledList(), expectedList);
    QCOMPARE(active(), expectedActive);
    QTRY_COMPARE(model->enabledCount(), expectedList.size());
}

void TestLayoutModel::activeLayoutIsEnabled()
{
    MGConfItem(EnabledKey).set(QStringList{"alpha"});
    MGConfItem(ActiveKey).set(QStringLiteral("alpha"));
    auto model = makeModel();
    QCOMPARE(model->enabledCount(), 1);

    // Making a layout active that is not enabled appends it to the enabled list.
    MGConfItem(ActiveKey).set(QStringLiteral("zeta"));
    QTRY_COMPARE(enabledList(), (QStringList{"alpha", "zeta"}));
    QTRY_COMPARE(model->enabledCount(), 2);
    QCOMPARE(qobject_cast<Layout *>(model->get(3))->enabled(), true);
}

void TestLayoutModel::setEnabled()
{
    MGConfItem(EnabledKey).set(QStringList{"alpha"});
    auto model = makeModel();
    QSignalSpy dataChanged(model.get(), &QAbstractItemModel::dataChanged);

    // Out-of-range rows and a change to the current value emit nothing and leave the stored list
    // untouched.
    model->setEnabled(-1, true);
    model->setEnabled(4, true);
    model->setEnabled(0, true); // already enabled
    QCOMPARE(dataChanged.count(), 0);
    QCOMPARE(enabledList(), QStringList{"alpha"});

    // Enabling a layout appends its identifier to the end of the stored list.
    model->setEnabled(1, true);
    QCOMPARE(dataChanged.count(), 1);
    QCOMPARE(enabledList(), (QStringList{"alpha", "emoji"}));
    // The count follows the key's change notification.
    QTRY_COMPARE(model->enabledCount(), 2);
}

void TestLayoutModel::missingDirectory()
{
    // A directory that does not exist gives an empty model rather than an error.
    LayoutModel model(m_directory + "/none");
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.enabledCount(), 0);
    QCOMPARE(model.get(0), nullptr);
}

QTEST_MAIN(TestLayoutModel)
#include "tst_layoutmodel.moc"
