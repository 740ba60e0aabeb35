// 10,000 notifications in 50 categories arriving one at a time: through the notification
// manager into a KorvoNotificationListModel with two property filters and on into a
// KorvoNotificationGroupModel grouped by category, against the stock way of keeping the same
// rows in the same order behind the same filters (a QStandardItemModel under a
// QSortFilterProxyModel that sorts and filters dynamically). Only the arrivals are timed, in
// the CPU time of the thread that handles them.
#include "benchsupport.h"
#include "ratioreporter.h"

#include "korvonotificationgroupmodel.h"
#include "korvonotificationlistmodel.h"
#include "notificationmanager.h"
#include "quilletnotification.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <algorithm>
#include <memory>

#include <cstdlib>
#include <time.h>

namespace {

const int Categories = 50;
const int Urgencies = 3;

struct Arrival
{
    QString appName;
    QString summary;
    QString body;
    QVariantHash hints;
};

// Notifications as they come: each the newest so far, one in ten with a higher priority, mixed
// urgencies.
QVector<Arrival> arrivals(int count)
{
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    QVector<Arrival> result;
    result.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int category = i % Categories;
        QVariantHash hints {
            { QuilletNotification::HINT_CATEGORY, QStringLiteral("bench.category.%1").arg(category) },
            { QuilletNotification::HINT_URGENCY, QVariant::fromValue(uchar(i % Urgencies)) },
            { QuilletNotification::HINT_PRIORITY, i % 10 == 0 ? 1 : 0 },
            { QuilletNotification::HINT_TIMESTAMP, start.addSecs(i) },
        };
        result.append({ QStringLiteral("app %1").arg(category), QStringLiteral("Summary %1").arg(i),
                        QStringLiteral("Body of notification %1").arg(i), hints });
    }
    return result;
}

// Hides critical notifications and the categories 40 to 49.
const QVariantList Filters {
    QVariantMap { { "property", "urgency" }, { "comparator", "<" }, { "value", 2 } },
    QVariantMap { { "property", "category" }, { "comparator", "!match" }, { "value", "\\.4\\d$" } },
};

// The time this thread has run, in seconds: the machine's other load does not count.
double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

// A large request makes the allocator merge the small chunks freed so far now, not during the
// next timed run.
void tidyHeap()
{
    free(malloc(1 << 16));
}

// Every run starts from an empty manager and a tidy heap, so that no run pays for the garbage
// of the one before.
void closeEverything()
{
    NotificationManager *manager = NotificationManager::instance(true);
    for (uint id : manager->notificationIds())
        manager->CloseNotification(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The bus connection's thread sends the closing signals, freeing memory as it goes: once the
    // bus has answered a call made after them, they are all out and the thread is idle.
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    tidyHeap();
}

void BM_OurModels(benchmark::State &state)
{
    const QVector<Arrival> incoming = arrivals(int(state.range(0)));
    NotificationManager *manager = NotificationManager::instance(true);
    for (auto _ : state) {
        KorvoNotificationListModel list;
        list.setFilters(Filters);
        QCoreApplication::processEvents(); // populates the list
        KorvoNotificationGroupModel groups;
        groups.setSourceModel(&list);
        groups.setGroupProperty(QStringLiteral("category"));

        const double start = threadSeconds();
        for (const Arrival &arrival : incoming)
            manager->Notify(arrival.appName, 0, QString(), arrival.summary, arrival.body, {}, arrival.hints, -1);
        state.SetIterationTime(threadSeconds() - start);

        benchmark::DoNotOptimize(groups.itemCount());
        groups.setSourceModel(nullptr);
        list.setFilterIds({ 0 }); // lists nothing, so that closing everything below is quick
        closeEverything();
    }
}

// The stock way: the proxy keeps the rows that pass the same two filters in the same order.
class StockNotificationProxy : public QSortFilterProxyModel
{
public:
    enum Roles { AppName = Qt::UserRole + 1, Summary, Body, Category, Urgency, Priority, Timestamp, Id };

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override
    {
        const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
        return row.data(Urgency).toInt() < 2 && !m_hiddenCategories.match(row.data(Category).toString()).hasMatch();
    }

    // Higher priority, then newer, then higher id first.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const int leftPriority = left.data(Priority).toInt();
        const int rightPriority = right.data(Priority).toInt();
        if (leftPriority != rightPriority)
            return leftPriority > rightPriority;
        const qint64 leftTime = left.data(Timestamp).toLongLong();
        const qint64 rightTime = right.data(Timestamp).toLongLong();
        if (leftTime != rightTime)
            return leftTime > rightTime;
        return left.data(Id).toUInt() > right.data(Id).toUInt();
    }

private:
    const QRegularExpression m_hiddenCategories { QStringLiteral("\\.4\\d$") };
};

void BM_StockProxy(benchmark::State &state)
{
    const QVector<Arrival> incoming = arrivals(int(state.range(0)));
    for (auto _ : state) {
        auto rows = std::make_unique<QStandardItemModel>();
        auto proxy = std::make_unique<StockNotificationProxy>();
        proxy->setDynamicSortFilter(true);
        proxy->setSourceModel(rows.get());
        proxy->sort(0);
        proxy->rowCount(); // the proxy maps lazily; a view would have asked already

        const double start = threadSeconds();
        uint id = 0;
        for (const Arrival &arrival : incoming) {
            auto *item = new QStandardItem;
            item->setData(arrival.appName, StockNotificationProxy::AppName);
            item->setData(arrival.summary, StockNotificationProxy::Summary);
            item->setData(arrival.body, StockNotificationProxy::Body);
            item->setData(arrival.hints.value(QuilletNotification::HINT_CATEGORY), StockNotificationProxy::Category);
            item->setData(arrival.hints.value(QuilletNotification::HINT_URGENCY).toInt(), StockNotificationProxy::Urgency);
            item->setData(arrival.hints.value(QuilletNotification::HINT_PRIORITY), StockNotificationProxy::Priority);
            item->setData(arrival.hints.value(QuilletNotification::HINT_TIMESTAMP).toDateTime().toMSecsSinceEpoch(),
                          StockNotificationProxy::Timestamp);
            item->setData(++id, StockNotificationProxy::Id);
            rows->appendRow(item);
        }
        state.SetIterationTime(threadSeconds() - start);

        benchmark::DoNotOptimize(proxy->rowCount());
        proxy.reset();
        rows.reset();
        tidyHeap();
    }
}

BENCHMARK(BM_OurModels)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(7)->ComputeStatistics("min", fastest)->DisplayAggregatesOnly(true);
BENCHMARK(BM_StockProxy)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(7)->ComputeStatistics("min", fastest)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    qputenv("BENCHMARK_ENABLE_RANDOM_INTERLEAVING", "true");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double ours1k = reporter.realTime("BM_OurModels/1000/repeats:7/manual_time_min");
    const double ours10k = reporter.realTime("BM_OurModels/10000/repeats:7/manual_time_min");
    const bool complete = reporter.printRatio("notifications-10k", "BM_OurModels/10000/repeats:7/manual_time_min",
                                              "BM_StockProxy/10000/repeats:7/manual_time_min", 0.5);
    if (!complete || ours1k <= 0) {
        std::fprintf(stderr, "missing benchmark runs\n");
        return 1;
    }
    RatioReporter::printRatioLine("notifications-growth", ours10k / (10 * ours1k));
    return 0;
}
