/*
 * Runs every registered benchmark through a RatioReporter, then prints each requested ratio, and
 * offers the minimum as a statistic for repeated runs.
 */
#include "benchsupport.h"

#include <algorithm>

int runBenchmarks(int argc, char **argv, const QVector<BenchRatio> &ratios)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    int status = 0;
    for (const BenchRatio &ratio : ratios) {
        // A missing benchmark sets the status to 1, but the remaining ratios are still printed.
        if (!reporter.printRatio(qPrintable(ratio.name), ratio.ours.toStdString(), ratio.baseline.toStdString(),
                                 ratio.goal)) {
            std::fprintf(stderr, "missing benchmark for ratio %s\n", qPrintable(ratio.name));
            status = 1;
        }
    }
    return status;
}

double fastest(const std::vector<double> &times)
{
    // The smallest time: {12.1, 9.8, 10.4} gives 9.8.
    return *std::min_element(times.cbegin(), times.cend());
}
