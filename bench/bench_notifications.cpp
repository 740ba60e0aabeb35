// 10,000 notifications in 50 categories arriving one at a time: through the notification
// manager into a KorvoNotificationListModel with two property filters and on into a
// KorvoNotificationGroupModel grouped by category, against the stock way of keeping the same
// rows in the same order behind the same filters (a QStandardItemModel under a
// QSortFilterProxyModel that sorts and filters dynamically). Only the arrivals are timed.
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

#include <malloc.h>
#include <time.h>

namespace {

const int Categories = 50;
const int Urgencies = 3;
const int Priorities = 4;

struct Arrival
{
    QString appName;
    QString summary;
    QString body;
    QVariantHash hints;
};

// Mixed urgencies and priorities; time stamps out of arrival order (events reported late), so
// that rows go everywhere, not only to the top.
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
            { QuilletNotification::HINT_PRIORITY, (i / 7) % Priorities },
            { QuilletNotification::HINT_TIMESTAMP, start.addSecs((qint64(i) * 7919) % count) },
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

// Every run starts from an empty manager and a tidy heap, so that no run pays for the garbage
// of the one before.
void closeEverything()
{
    NotificationManager *manager = NotificationManager::instance(true);
    for (uint id : manager->notificationIds())
        manager->CloseNotification(id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (qEnvironmentVariableIntValue("FLUSH")) {
    // The bus connection's thread sends the closing signals in order: once the bus has answered
    // a call made after them, they are all out.
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
    }
    if (qEnvironmentVariableIntValue("CONSOLIDATE")) free(malloc(1 << 16));
}

void BM_OurModels(benchmark::State &state)
{
    const QVector<Arrival> incoming = arrivals(int(state.range(0)));
    NotificationManager *manager = NotificationManager::instance(true);
    const bool persistent = qEnvironmentVariableIntValue("PERSIST");
    std::unique_ptr<KorvoNotificationListModel> list;
    std::unique_ptr<KorvoNotificationGroupModel> groups;
    const auto create = [&] {
        list = std::make_unique<KorvoNotificationListModel>();
        list->setFilters(Filters);
        QCoreApplication::processEvents(); // populates the list
        groups = std::make_unique<KorvoNotificationGroupModel>();
        groups->setSourceModel(list.get());
        groups->setGroupProperty(QStringLiteral("category"));
    };
    if (persistent) create();
    for (auto _ : state) {
        if (!persistent) create();

        const double start = threadSeconds();
        for (const Arrival &arrival : incoming)
            manager->Notify(arrival.appName, 0, QString(), arrival.summary, arrival.body, {}, arrival.hints, -1);
        state.SetIterationTime(threadSeconds() - start);

        benchmark::DoNotOptimize(groups->itemCount());
        if (persistent) {
            groups->setSourceModel(nullptr);
            closeEverything();
            groups->setSourceModel(list.get());
        } else {
            groups.reset();
            list.reset();
            closeEverything();
        }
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
        if (qEnvironmentVariableIntValue("CONSOLIDATE")) free(malloc(1 << 16));
    }
}

// The machine's other load only ever adds time: each comparison takes the fastest of several
// repetitions, run in random interleaving.
double fastest(const std::vector<double> &times)
{
    return *std::min_element(times.cbegin(), times.cend());
}

BENCHMARK(BM_OurModels)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(qEnvironmentVariableIntValue("REPS") ?: 7)->ComputeStatistics("min", fastest)->DisplayAggregatesOnly(true);
BENCHMARK(BM_StockProxy)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Repetitions(qEnvironmentVariableIntValue("REPS") ?: 7)->ComputeStatistics("min", fastest)->DisplayAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // Freed memory stays with the process, as in a home process that has run for a while: no
    // run pays the kernel for pages the run before gave back.
    if (qEnvironmentVariableIntValue("MALLOPT") & 1) mallopt(M_TRIM_THRESHOLD, 1 << 30);
    if (qEnvironmentVariableIntValue("MALLOPT") & 2) mallopt(M_MMAP_THRESHOLD, 32 << 20);
    if (qEnvironmentVariableIntValue("MALLOPT") & 4) mallopt(M_MXFAST, 0);
    QCoreApplication application(argc, argv);
    qputenv("BENCHMARK_ENABLE_RANDOM_INTERLEAVING", "true");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double ours1k = reporter.realTime("BM_OurModels/1000/repeats:7/manual_time_min");
    const double ours10k = reporter.realTime("BM_OurModels/10000/repeats:7/manual_time_min");
    const bool complete = reporter.printRatio("notifications-10k", "BM_OurModels/10000/repeats:7/manual_time_min",
                                              "BM_StockProxy/10000/repeats:7/manual_time_min");
    if (!complete || ours1k <= 0) {
        std::fprintf(stderr, "missing benchmark runs\n");
        return 1;
    }
    std::printf("RATIO notifications-growth %.3f\n", ours10k / (10 * ours1k));
    return 0;
}
