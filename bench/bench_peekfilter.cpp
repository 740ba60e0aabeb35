// The peek filter's cost per event: the same window with and without a PeekFilter, for a
// non-touch event (a mouse move) and for a touch update while a gesture runs, counted as
// instructions under callgrind. Started normally, the program first checks that a touch update
// of a running gesture allocates nothing, then runs itself under callgrind and prints
//   RATIO peek-event <instructions with filter / without>
// over both kinds of event, and one ratio per kind.
#include "peekfilter.h"
#include "peekfilterattached.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTouchEvent>

#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include <valgrind/callgrind.h>

// Heap allocations are counted while a flag is up. glibc's own entry points do the work, so
// every library's allocations pass through here.
extern "C" {
// No public header declares these, so they are declared here. The overrides below forward to them
// rather than to malloc, calloc or realloc, because those names now resolve to the overrides and
// calling them would recurse without end.
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
}

namespace {

// Relaxed ordering is enough because only the final count is read, after the flag is lowered on
// the same thread. Allocations made by any other thread while the flag is up are counted too.
std::atomic<bool> s_countAllocations { false };
std::atomic<long> s_allocations { 0 };

// Counts one per call, whatever the size, so a realloc that stays in place still counts as one
// allocation.
void countAllocation()
{
    if (s_countAllocations.load(std::memory_order_relaxed))
        s_allocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

// Counts before forwarding, and passes the size through unchanged.
extern "C" void *malloc(size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}

// Counted even when the pointer is null or the block shrinks.
extern "C" void *realloc(void *pointer, size_t size)
{
    countAllocation();
    return __libc_realloc(pointer, size);
}

namespace {

// Events per measured stretch; compare divides each dump's total by this. For touch runs,
// touchSequence(EventCount + 2) yields 1 press and 2002 updates, 2003 events in all. measure sends
// the first 3 unmeasured, which leaves exactly EventCount measured.
const int EventCount = 2000;
// Set in main before any event is built, because touchEvent hands it to every QTouchEvent.
QTouchDevice *s_device = nullptr;

using TouchEvents = std::vector<std::unique_ptr<QTouchEvent>>;

// One touch point with id 0. Its start position is always the press point (798, 300), so every
// update reports the same start, as one continuous touch would.
std::unique_ptr<QTouchEvent> touchEvent(QWindow *window, QEvent::Type type, Qt::TouchPointState state, QPointF position)
{
    QTouchEvent::TouchPoint point(0);
    point.setState(state);
    point.setPos(position);
    point.setScreenPos(position);
    point.setStartPos(QPointF(798, 300));
    auto event = std::make_unique<QTouchEvent>(type, s_device, Qt::NoModifier, state, QList<QTouchEvent::TouchPoint> { point });
    event->setWindow(window);
    return event;
}

// A press on the right edge, then updates moving inward: the first two decide and start the
// gesture on a window with a filter.
TouchEvents touchSequence(QWindow *window, int updates)
{
    TouchEvents events;
    events.push_back(touchEvent(window, QEvent::TouchBegin, Qt::TouchPointPressed, QPointF(798, 300)));
    for (int i = 1; i <= updates; ++i)
        events.push_back(touchEvent(window, QEvent::TouchUpdate, Qt::TouchPointMoved, QPointF(798 - 20 - i % 200, 300)));
    return events;
}

// Two windows of the same size, so the filter is the only difference between the plain and peeked
// runs.
struct Windows
{
    QQuickWindow plain;
    QQuickWindow peeked;
    std::unique_ptr<PeekFilter> filter;

    Windows()
    {
        plain.setGeometry(0, 0, 800, 600);
        peeked.setGeometry(0, 0, 800, 600);
        filter = std::make_unique<PeekFilter>();
        filter->setRightEnabled(true);
        // Needs a primary screen, hence the QGuiApplication created in main.
        filter->setOrientation(QGuiApplication::primaryScreen()->primaryOrientation(), true);
        filter->setParentItem(peeked.contentItem());
    }
};

// Sends the half-open range [from, to) synchronously.
void send(QWindow *window, const TouchEvents &events, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        QCoreApplication::sendEvent(window, events[i].get());
}

// Runs inside callgrind: each measured stretch is dumped under its own name.
int measure()
{
    Windows windows;
    QMouseEvent move(QEvent::MouseMove, QPointF(400, 300), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    const TouchEvents plainTouches = touchSequence(&windows.plain, EventCount + 2);
    const TouchEvents peekedTouches = touchSequence(&windows.peeked, EventCount + 2);

    const struct {
        const char *name;
        QWindow *window;
    } mouseRuns[] = { { "nontouch-without", &windows.plain }, { "nontouch-with", &windows.peeked } };
    for (const auto &run : mouseRuns) {
        // One event before counting starts, so the first event's one-off work stays out of the
        // count.
        QCoreApplication::sendEvent(run.window, &move);
        // The child runs with collection off from the start. Zeroing drops anything gathered
        // earlier, and the toggle pair encloses only the loop.
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < EventCount; ++i)
            QCoreApplication::sendEvent(run.window, &move);
        CALLGRIND_TOGGLE_COLLECT;
        // The dump carries run.name in its trigger line, which readDumps matches to key the total.
        CALLGRIND_DUMP_STATS_AT(run.name);
    }

    const struct {
        const char *name;
        QWindow *window;
        const TouchEvents *events;
    } touchRuns[] = { { "touch-without", &windows.plain, &plainTouches }, { "touch-with", &windows.peeked, &peekedTouches } };
    for (const auto &run : touchRuns) {
        // The press and the two updates that start the gesture go unmeasured, so touch-with
        // measures only updates of a running gesture.
        send(run.window, *run.events, 0, 3);
        CALLGRIND_ZERO_STATS;
        CALLGRIND_TOGGLE_COLLECT;
        send(run.window, *run.events, 3, run.events->size());
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(run.name);
    }
    // If the filter never became active, touch-with measured something else, so the run fails.
    if (!windows.filter->isActive()) {
        std::fprintf(stderr, "bench: the gesture did not start\n");
        return 1;
    }
    return 0;
}

// Returns -1 when the gesture did not start, to keep that case apart from zero allocations. Of 101
// events, 98 updates are counted.
long allocationsPerActiveUpdate()
{
    Windows windows;
    const TouchEvents events = touchSequence(&windows.peeked, 100);
    send(&windows.peeked, events, 0, 3);
    if (!windows.filter->isActive())
        return -1;
    s_allocations = 0;
    s_countAllocations = true;
    send(&windows.peeked, events, 3, events.size());
    s_countAllocations = false;
    return s_allocations;
}

// Instructions of each dump, by the name it was dumped under.
QMap<QString, double> readDumps(const QString &directory)
{
    QMap<QString, double> totals;
    // trigger captures the dump name. total is matched on every line, so the last summary or
    // totals line in a file wins.
    const QRegularExpression trigger(QStringLiteral("^desc: Trigger: Client Request: (\\S+)"));
    const QRegularExpression total(QStringLiteral("^(?:summary|totals): (\\d+)"));
    for (const QFileInfo &info : QDir(directory).entryInfoList(QDir::Files)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString name;
        double instructions = -1;
        while (!file.atEnd()) {
            // Trimming drops the newline, so the anchored patterns match.
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            const QRegularExpressionMatch nameMatch = trigger.match(line);
            if (nameMatch.hasMatch())
                name = nameMatch.captured(1);
            const QRegularExpressionMatch totalMatch = total.match(line);
            if (totalMatch.hasMatch())
                instructions = totalMatch.captured(1).toDouble();
        }
        // A file lacking either a name or a total is skipped.
        if (!name.isEmpty() && instructions >= 0)
            totals.insert(name, instructions);
    }
    return totals;
}

int compare(const QString &program)
{
    std::printf("bench: checking that an active touch update allocates nothing\n");
    const long allocations = allocationsPerActiveUpdate();
    std::printf("ALLOCATIONS peek-touch-active %ld\n", allocations);

    QTemporaryDir directory;
    std::printf("bench: counting instructions under callgrind\n");
    std::fflush(stdout);
    // Reruns this program with --measure under callgrind, so main goes to measure(). The output
    // goes into the temporary directory, which is removed when compare returns.
    const int status = QProcess::execute(QStringLiteral("valgrind"),
                                         { QStringLiteral("--tool=callgrind"), QStringLiteral("--collect-atstart=no"),
                                           QStringLiteral("--callgrind-out-file=") + directory.filePath(QStringLiteral("callgrind.out")),
                                           program, QStringLiteral("--measure") });
    // Nonzero also when measure returned 1; QProcess::execute gives -2 if valgrind cannot start
    // and -1 if it crashes.
    if (status != 0) {
        std::fprintf(stderr, "bench: the callgrind run failed (%d)\n", status);
        return 1;
    }
    const QMap<QString, double> totals = readDumps(directory.path());
    for (const char *name : { "nontouch-without", "nontouch-with", "touch-without", "touch-with" }) {
        // A missing name reads as 0, so this also keeps the divisions below from dividing by zero.
        if (totals.value(QLatin1String(name)) <= 0) {
            std::fprintf(stderr, "bench: no instruction count for %s\n", name);
            return 1;
        }
        std::printf("%-18s %10.0f instructions per event\n", name, totals.value(QLatin1String(name)) / EventCount);
    }
    // Summing first weights each kind by its size. For example, with = 300 + 900 and without = 200
    // + 600 gives 1200 / 800 = 1.5, not the mean of the two ratios.
    const double with = totals.value("nontouch-with") + totals.value("touch-with");
    const double without = totals.value("nontouch-without") + totals.value("touch-without");
    std::printf("RATIO peek-event-nontouch %.3f\n", totals.value("nontouch-with") / totals.value("nontouch-without"));
    std::printf("RATIO peek-event-touch-active %.3f\n", totals.value("touch-with") / totals.value("touch-without"));
    std::printf("RATIO peek-event %.3f\n", with / without);
    // The ratios print either way, but the exit code fails on any counted allocation, and also on
    // -1.
    return allocations == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    qmlRegisterType<PeekFilter>("Velmora.Quillet", 1, 0, "PeekFilter");
    // Created before either path, since both build touch events.
    s_device = new QTouchDevice;
    s_device->setType(QTouchDevice::TouchScreen);
    if (application.arguments().contains(QStringLiteral("--measure")))
        return measure();
    return compare(application.applicationFilePath());
}
