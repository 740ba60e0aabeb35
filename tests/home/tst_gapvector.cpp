// GapVector against a plain array doing the same edits: every value at its position after
// each step, whether the edits cluster at one spot (as ranked arrivals do) or land anywhere.
#include "gapvector.h"

#include <QRandomGenerator>
#include <QVector>
#include <QtTest>

// Two rows, each with a fixed seed, so every run replays the same 3000 edits; the clustered row
// keeps edits near one spot, the other spreads them over the whole range.
class tst_GapVector : public QObject
{
    Q_OBJECT

private slots:
    void matchesAPlainArray_data();
    void matchesAPlainArray();
};

void tst_GapVector::matchesAPlainArray_data()
{
    QTest::addColumn<bool>("clustered");
    QTest::addColumn<quint32>("seed");
    QTest::newRow("edits at one moving spot") << true << quint32(7);
    QTest::newRow("edits anywhere") << false << quint32(11);
}

void tst_GapVector::matchesAPlainArray()
{
    QFETCH(bool, clustered);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    GapVector<int> gapped;
    QVector<int> plain;
    int spot = 0;
    for (int step = 0; step < 3000; ++step) {
        const int count = plain.count();
        const int action = random.bounded(100);
        // The spot drifts by -2 to 2 each step, since the upper bound is exclusive. It is clamped
        // to 0..count, so it may sit just past the last element, where only an insert or a clear
        // can apply.
        if (clustered)
            spot = qBound(0, spot + random.bounded(-2, 3), count);
        const int position = clustered ? spot : random.bounded(count + 1);
        // About 60 in 100 steps insert, and an empty array always does, since no position then
        // holds an element to remove or overwrite.
        if (action < 60 || count == 0) {
            gapped.insert(position, step);
            plain.insert(position, step);
        } else if (action < 85 && position < count) {
            // The length is 1 to min(4, count - position): with 2 elements after position it is 1
            // or 2, so the removal never runs past the end.
            const int length = random.bounded(1, qMin(4, count - position) + 1);
            gapped.remove(position, length);
            plain.remove(position, length);
        } else if (position < count) {
            gapped[position] = -step;
            plain[position] = -step;
        } else if (action > 98) {
            gapped.clear();
            plain.clear();
        }

        QCOMPARE(gapped.count(), plain.count());
        QCOMPARE(gapped.isEmpty(), plain.isEmpty());
        for (int i = 0; i < plain.count(); ++i)
            QCOMPARE(gapped.at(i), plain.at(i));
    }
    gapped.append(1);
    plain.append(1);
    QCOMPARE(gapped.at(gapped.count() - 1), 1);
    QCOMPARE(gapped.count(), plain.count());
}

QTEST_APPLESS_MAIN(tst_GapVector)

#include "tst_gapvector.moc"
