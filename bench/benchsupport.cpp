#include "benchsupport.h"

#include <QHash>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// Prints as usual and remembers each benchmark's real time per iteration.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration)
                continue;
            times.insert(QString::fromStdString(run.benchmark_name()), run.GetAdjustedRealTime());
        }
    }

    QHash<QString, double> times;
};

} // namespace

int runBenchmarks(int argc, char **argv, const QVector<BenchRatio> &ratios)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    int status = 0;
    for (const BenchRatio &ratio : ratios) {
        const double ours = reporter.times.value(ratio.ours, -1);
        const double baseline = reporter.times.value(ratio.baseline, -1);
        if (ours < 0 || baseline <= 0) {
            std::fprintf(stderr, "missing benchmark for ratio %s\n", qPrintable(ratio.name));
            status = 1;
            continue;
        }
        std::printf("RATIO %s %.3f\n", qPrintable(ratio.name), ours / baseline);
    }
    return status;
}
