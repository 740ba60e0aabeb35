// Most-recently-used order over 10,000 rows: our MruSortedModel against a stock
// QSortFilterProxyModel that sorts by a last-used stamp. Each round touches 1,000 rows anywhere
// in the list (the stock proxy gets a fresh stamp on the touched row) and then the source
// announces a change of every row.
#include "benchsupport.h"

#include "mrusortedmodel.h"

#include <QAbstractListModel>
#include <QCoreApplication>
#include <QSortFilterProxyModel>

#include <random>

namespace {

const int RowCount = 10000;
const int TouchesPerRound = 1000;

// Rows with a name and the stamp of their last use, as a stock proxy would sort them.
class Rows : public QAbstractListModel
{
public:
    enum { StampRole = Qt::UserRole + 1 };

    Rows()
        : m_stamps(RowCount)
    {
        for (int row = 0; row < RowCount; ++row) {
            m_names.append(QStringLiteral("Application %1").arg(row));
            m_stamps[row] = RowCount - row; // source order is most recent first
        }
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : RowCount; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == StampRole)
            return m_stamps.at(index.row());
        return role == Qt::DisplayRole ? QVariant(m_names.at(index.row())) : QVariant();
    }

    void setStamp(int row, qint64 stamp)
    {
        m_stamps[row] = stamp;
        emit dataChanged(index(row), index(row), { StampRole });
    }

    void announceEveryRow() { emit dataChanged(index(0), index(RowCount - 1)); }

private:
    QStringList m_names;
    QVector<qint64> m_stamps;
};

// The same rows touched in both benchmarks.
QVector<int> touchedRows()
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> anyRow(0, RowCount - 1);
    QVector<int> rows(TouchesPerRound);
    for (int &row : rows)
        row = anyRow(random);
    return rows;
}

void BM_MruSortedModel(benchmark::State &state)
{
    Rows rows;
    MruSortedModel model;
    model.setModel(&rows);
    const QVector<int> touches = touchedRows();
    for (auto _ : state) {
        for (int row : touches)
            model.touch(row);
        rows.announceEveryRow();
        benchmark::DoNotOptimize(model.mapRowToSource(0));
    }
}

void BM_StockSortProxy(benchmark::State &state)
{
    Rows rows;
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&rows);
    proxy.setSortRole(Rows::StampRole);
    proxy.setDynamicSortFilter(true);
    proxy.sort(0, Qt::DescendingOrder);
    const QVector<int> touches = touchedRows();
    qint64 clock = RowCount;
    for (auto _ : state) {
        for (int row : touches)
            rows.setStamp(proxy.mapToSource(proxy.index(row, 0)).row(), ++clock);
        rows.announceEveryRow();
        benchmark::DoNotOptimize(proxy.mapToSource(proxy.index(0, 0)).row());
    }
}

BENCHMARK(BM_MruSortedModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StockSortProxy)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return runBenchmarks(argc, argv, { { QStringLiteral("mru-10k"), QStringLiteral("BM_MruSortedModel"),
                                         QStringLiteral("BM_StockSortProxy") } });
}
