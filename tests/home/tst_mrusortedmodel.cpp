/*
 * Checks that MruSortedModel shows the rows of a source model in most-recently-used order. touch
 * puts a shown row on top, and new source rows appear on top in source order. Removals, moves and
 * data changes in the source keep the shown order, while a reset or a new source brings back
 * source order. Each test attaches a QAbstractItemModelTester, which checks the model's signals
 * and indexes at every step, and perform drives the source through a small text script.
 */
#include "mrusortedmodel.h"

#include <QAbstractItemModelTester>
#include <QStringListModel>
#include <QtTest>

namespace {

// A list of names that can also announce a change of any range of rows.
class NameList : public QStringListModel
{
public:
    using QStringListModel::QStringListModel;

    // Emits dataChanged with an empty roles list, as a source may do for any block of rows.
    void announceChange(int top, int bottom) { emit dataChanged(index(top), index(bottom)); }
    // Gives -1 when the name is absent.
    int rowOf(const QString &name) const { return stringList().indexOf(name); }
};

// Reads what the proxy shows, row by row from the top.
QStringList shown(const MruSortedModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names.append(model.index(row, 0).data().toString());
    return names;
}

// Runs one step of a sequence: "touch 2", "append D", "insert 1 X Y", "remove A",
// "removeat 1 2", "move 0 3", "moverows 0 2 4", "set A Z", "reset P Q".
void perform(const QString &step, NameList &source, MruSortedModel &model)
{
    // Words are split on single spaces, and number() turns a word into an int, giving 0 for a word
    // that is not a number.
    const QStringList words = step.split(' ');
    const QString &operation = words.first();
    const auto number = [&](int i) { return words.at(i).toInt(); };
    if (operation == QLatin1String("touch")) {
        model.touch(number(1));
    } else if (operation == QLatin1String("append") || operation == QLatin1String("insert")) {
        // Rows are inserted empty and then filled in, so the proxy sees an insertion followed by
        // data changes. For "insert 1 X Y", two rows go in at 1, then X is set at row 1 and Y at
        // row 2.
        const int row = operation == QLatin1String("append") ? source.rowCount() : number(1);
        const QStringList names = words.mid(operation == QLatin1String("append") ? 1 : 2);
        source.insertRows(row, names.count());
        for (int i = 0; i < names.count(); ++i)
            source.setData(source.index(row + i), names.at(i));
    } else if (operation == QLatin1String("remove")) {
        source.removeRows(source.rowOf(words.at(1)), 1);
    } else if (operation == QLatin1String("removeat")) {
        source.removeRows(number(1), number(2));
    } else if (operation == QLatin1String("move")) {
        source.moveRows(QModelIndex(), number(1), 1, QModelIndex(), number(2));
    } else if (operation == QLatin1String("moverows")) {
        source.moveRows(QModelIndex(), number(1), number(2), QModelIndex(), number(3));
    } else if (operation == QLatin1String("set")) {
        source.setData(source.index(source.rowOf(words.at(1))), words.at(2));
    } else if (operation == QLatin1String("reset")) {
        source.setStringList(words.mid(1));
    } else {
        // QFAIL returns only from perform, but the test is already marked failed.
        QFAIL(qPrintable("unknown step " + step));
    }
}

} // namespace

class tst_MruSortedModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sequences_data();
    void sequences();
    void touchOutsideTheRowsDoesNothing_data();
    void touchOutsideTheRowsDoesNothing();
    void dataChangesReachTheShownRows();
    void changingTheSourceIsAReset();
};

void tst_MruSortedModel::initTestCase()
{
    // QSignalSpy needs these argument types registered before it can record layoutAboutToBeChanged
    // and layoutChanged.
    qRegisterMetaType<QList<QPersistentModelIndex>>();
    qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
}

void tst_MruSortedModel::sequences_data()
{
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    const QStringList abc { "A", "B", "C" };
    const QStringList abcd { "A", "B", "C", "D" };
    const QStringList abcde { "A", "B", "C", "D", "E" };
    QTest::newRow("source order at first") << abc << QStringList() << abc;
    QTest::newRow("touch brings a row to the top") << abc << QStringList { "touch 2" } << QStringList { "C", "A", "B" };
    // After touch 2 the order is C A B, and the appended D goes above it all.
    QTest::newRow("a new row is the most recent") << abc << QStringList { "touch 2", "append D" }
                                                  << QStringList { "D", "C", "A", "B" };
    // Traced: C A B, then D C A B, then removing A leaves D C B.
    QTest::newRow("removal keeps the order") << abc << QStringList { "touch 2", "append D", "remove A" }
                                             << QStringList { "D", "C", "B" };
    QTest::newRow("rows inserted at once, in source order") << abc << QStringList { "insert 1 X Y" }
                                                            << QStringList { "X", "Y", "A", "B", "C" };
    QTest::newRow("inserted before touched rows") << abc << QStringList { "touch 2", "insert 0 X" }
                                                  << QStringList { "X", "C", "A", "B" };
    QTest::newRow("touch of the top row") << abc << QStringList { "touch 0" } << abc;
    // Moving A inside the source changes no recency, so C A B D stays as it was.
    QTest::newRow("move down keeps the order") << abcd << QStringList { "touch 2", "move 0 3" }
                                               << QStringList { "C", "A", "B", "D" };
    QTest::newRow("move up keeps the order") << abcd << QStringList { "touch 1", "move 3 0" }
                                             << QStringList { "B", "A", "C", "D" };
    QTest::newRow("rows moved down together") << abcde << QStringList { "touch 4", "moverows 0 2 4" }
                                              << QStringList { "E", "A", "B", "C", "D" };
    QTest::newRow("rows moved up together") << abcde << QStringList { "touch 1", "moverows 3 2 0" }
                                            << QStringList { "B", "A", "C", "D", "E" };
    // Removing source rows 1 and 2 (B and C) from C A B D leaves A D.
    QTest::newRow("rows removed together") << abcd << QStringList { "touch 2", "removeat 1 2" }
                                           << QStringList { "A", "D" };
    QTest::newRow("data changes keep the order") << abc << QStringList { "touch 2", "set A Z" }
                                                 << QStringList { "C", "Z", "B" };
    // A reset drops all recency and shows the new list as given.
    QTest::newRow("reset restores source order") << abc << QStringList { "touch 2", "reset P Q" }
                                                 << QStringList { "P", "Q" };
}

void tst_MruSortedModel::sequences()
{
    QFETCH(QStringList, source);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);

    NameList list(source);
    MruSortedModel model;
    QAbstractItemModelTester tester(&model);
    model.setModel(&list);
    for (const QString &step : qAsConst(steps))
        perform(step, list, model);

    // Beyond the shown names, every proxy row must map to a source row holding the same name and
    // map back to itself. Rows outside 0..count-1 must map to -1.
    QCOMPARE(shown(model), expected);
    QCOMPARE(model.count(), expected.count());
    for (int row = 0; row < model.rowCount(); ++row) {
        const int sourceRow = model.mapRowToSource(row);
        QCOMPARE(list.index(sourceRow).data().toString(), expected.at(row));
        QCOMPARE(model.mapFromSource(list.index(sourceRow)), model.index(row, 0));
    }
    QCOMPARE(model.mapRowToSource(-1), -1);
    QCOMPARE(model.mapRowToSource(model.count()), -1);
}

void tst_MruSortedModel::touchOutsideTheRowsDoesNothing_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("withSource");

    // The top row is already most recent, so touching it is expected to emit nothing. Rows -1, 3
    // and 7 lie outside the three rows, and with no source there is nothing to touch.
    QTest::newRow("top row") << 0 << true;
    QTest::newRow("negative") << -1 << true;
    QTest::newRow("row count") << 3 << true;
    QTest::newRow("beyond the rows") << 7 << true;
    QTest::newRow("without source") << 1 << false;
}

void tst_MruSortedModel::touchOutsideTheRowsDoesNothing()
{
    QFETCH(int, index);
    QFETCH(bool, withSource);

    NameList list({ "A", "B", "C" });
    MruSortedModel model;
    QAbstractItemModelTester tester(&model);
    if (withSource)
        model.setModel(&list);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy layoutChanged(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy countChanged(&model, &MruSortedModel::countChanged);
    model.touch(index);
    // Any move, layout change, reset or count change would be a reaction to the touch.
    QCOMPARE(moved.count() + layoutChanged.count() + reset.count() + countChanged.count(), 0);
    QCOMPARE(shown(model), withSource ? QStringList({ "A", "B", "C" }) : QStringList());
}

void tst_MruSortedModel::dataChangesReachTheShownRows()
{
    NameList list({ "A", "B", "C", "D", "E", "F" });
    MruSortedModel model;
    QAbstractItemModelTester tester(&model);
    model.setModel(&list);
    model.touch(3);
    model.touch(5);
    // touch 3 puts D on top (D A B C E F), then touch 5 puts F above it.
    QCOMPARE(shown(model), QStringList({ "F", "D", "A", "B", "C", "E" }));

    // Each run of neighbouring shown rows is announced once, with the source's roles.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Turns each recorded dataChanged into "top-bottom" in proxy rows, then clears the spy for the
    // next step.
    const auto announced = [&changed] {
        QStringList ranges;
        for (const QList<QVariant> &arguments : qAsConst(changed))
            ranges.append(QStringLiteral("%1-%2").arg(arguments.at(0).toModelIndex().row()).arg(arguments.at(1).toModelIndex().row()));
        changed.clear();
        return ranges;
    };
    list.setData(list.index(0), QStringLiteral("a"));
    QCOMPARE(changed.first().at(2).value<QVector<int>>(), QVector<int>({ Qt::DisplayRole, Qt::EditRole }));
    // Source row 0 (A) is shown at row 2. The roles that setData reported, display and edit, are
    // passed on unchanged.
    QCOMPARE(announced(), QStringList { "2-2" });
    list.announceChange(0, 5);
    QCOMPARE(announced(), QStringList { "0-5" });
    list.announceChange(0, 1);
    // Source rows 0 and 1 (A, B) are shown at 2 and 3, which are neighbours, so they go out as one
    // range.
    QCOMPARE(announced(), QStringList { "2-3" });
    list.announceChange(3, 5);
    // Source rows 3 to 5 (D, E, F) are shown at 1, 5 and 0, which gives two runs: 0-1 and 5-5.
    QCOMPARE(announced(), QStringList({ "0-1", "5-5" }));
    QCOMPARE(shown(model), QStringList({ "F", "D", "a", "B", "C", "E" }));
}

void tst_MruSortedModel::changingTheSourceIsAReset()
{
    // Allocated on the heap so it can be deleted while the proxy still uses it.
    auto *list = new NameList({ "A", "B", "C" });
    NameList other({ "X" });
    MruSortedModel model;
    QAbstractItemModelTester tester(&model);
    QSignalSpy aboutToReset(&model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy modelChanged(&model, &MruSortedModel::modelChanged);
    QSignalSpy countChanged(&model, &MruSortedModel::countChanged);

    model.setModel(list);
    QCOMPARE(aboutToReset.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(modelChanged.count(), 1);
    QCOMPARE(countChanged.count(), 1);
    QCOMPARE(model.count(), 3);
    // Setting the same source again is expected to emit no modelChanged.
    model.setModel(list);
    QCOMPARE(modelChanged.count(), 1);

    model.touch(2);
    // A new source is a reset, and the recency from touch 2 does not carry over.
    model.setModel(&other);
    QCOMPARE(reset.count(), 2);
    QCOMPARE(shown(model), QStringList { "X" });

    QObject notAModel;
    QTest::ignoreMessage(QtWarningMsg, "MruSortedModel expects a QAbstractItemModel model type");
    // An object that is not an item model is refused with a warning and leaves no source, which is
    // still a reset.
    model.setModel(&notAModel);
    QCOMPARE(model.model(), nullptr);
    QCOMPARE(model.count(), 0);
    QCOMPARE(reset.count(), 3);

    model.setModel(list);
    delete list;
    QCOMPARE(model.model(), nullptr);
    QCOMPARE(model.count(), 0);
    // Five changes: list, other, the refused object, list again, and its deletion, which is
    // expected to clear the source.
    QCOMPARE(modelChanged.count(), 5);
}

// QTEST_MAIN builds the application object that the model tester and signal spies run under.
QTEST_MAIN(tst_MruSortedModel)

#include "tst_mrusortedmodel.moc"
