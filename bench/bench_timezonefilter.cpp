// Typing "amer" into the time-zone list letter by letter and deleting it again: our model
// against a stock QSortFilterProxyModel over a plain list model of the same rows, matching the
// same way. Construction of each is timed too.
#include "ratioreporter.h"

#include "korvotimezonemodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <memory>

namespace {

const QStringList Keystrokes = { "a", "am", "ame", "amer", "ame", "am", "a", "" };

// The baseline: the rows of the time-zone model in a QStandardItemModel, filtered by a proxy
// that accepts a row whose city or country contains the filter, in any case.
class StockFilterModel : public QSortFilterProxyModel
{
public:
    void setFilter(const QString &filter)
    {
        m_filter = filter;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override
    {
        const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
        return row.data(KorvoTimezoneModel::CityRole).toString().contains(m_filter, Qt::CaseInsensitive)
            || row.data(KorvoTimezoneModel::CountryRole).toString().contains(m_filter, Qt::CaseInsensitive);
    }

private:
    QString m_filter;
};

struct StockModels
{
    explicit StockModels(const KorvoTimezoneModel &rows)
    {
        const QList<int> roles = rows.roleNames().keys();
        for (int row = 0; row < rows.rowCount(); ++row) {
            auto *item = new QStandardItem;
            for (int role : roles)
                item->setData(rows.index(row, 0).data(role), role);
            list.appendRow(item);
        }
        filter.setSourceModel(&list);
        // The proxy maps rows lazily: a view asks for the rows first, so it filters from then on.
        filter.rowCount();
    }

    QStandardItemModel list;
    StockFilterModel filter;
};

void BM_TimezoneModelTyping(benchmark::State &state)
{
    KorvoTimezoneModel model;
    for (auto _ : state) {
        for (const QString &filter : Keystrokes) {
            model.setFilter(filter);
            benchmark::DoNotOptimize(model.rowCount());
        }
    }
}

void BM_StockProxyTyping(benchmark::State &state)
{
    const KorvoTimezoneModel rows;
    StockModels stock(rows);
    for (auto _ : state) {
        for (const QString &filter : Keystrokes) {
            stock.filter.setFilter(filter);
            benchmark::DoNotOptimize(stock.filter.rowCount());
        }
    }
}

void BM_TimezoneModelConstruction(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_unique<KorvoTimezoneModel>());
}

void BM_StockProxyConstruction(benchmark::State &state)
{
    const KorvoTimezoneModel rows;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_unique<StockModels>(rows));
}

BENCHMARK(BM_TimezoneModelTyping)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StockProxyTyping)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TimezoneModelConstruction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StockProxyConstruction)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);

    // The first model of a process also reads the zone table and works out every zone's names.
    QElapsedTimer firstConstruction;
    firstConstruction.start();
    { const KorvoTimezoneModel first; }
    const double firstMs = firstConstruction.nsecsElapsed() / 1e6;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("construction TimezoneModel %.3f ms (first in the process, reading the zone table: %.3f ms)\n",
                reporter.realTime("BM_TimezoneModelConstruction") / 1e3, firstMs);
    std::printf("construction QSortFilterProxyModel over QStandardItemModel %.3f ms\n",
                reporter.realTime("BM_StockProxyConstruction") / 1e3);
    reporter.printRatio("timezone-filter", "BM_TimezoneModelTyping", "BM_StockProxyTyping");
    return 0;
}
