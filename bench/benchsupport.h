#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

#include "ratioreporter.h"

#include <QString>
#include <QVector>

#include <vector>

// One comparison a benchmark program reports: the time of `ours` divided by that of `baseline`
// (both names of registered benchmarks), printed as "RATIO <name> <value>", followed by
// "(goal <= <goal>)" when the comparison has a goal.
struct BenchRatio
{
    QString name;
    QString ours;
    QString baseline;
    double goal = 0; // the highest ratio the code is meant to reach; 0: none
};

// The machine's other load only ever adds time: a comparison under load takes the fastest of
// several repetitions (`->Repetitions(n)->ComputeStatistics("min", fastest)`), run in random
// interleaving (BENCHMARK_ENABLE_RANDOM_INTERLEAVING).
double fastest(const std::vector<double> &times);

// Runs every registered benchmark, then prints the ratios. Returns the exit code: 1 when a
// ratio's benchmarks did not both run.
int runBenchmarks(int argc, char **argv, const QVector<BenchRatio> &ratios);

#endif
