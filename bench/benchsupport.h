#ifndef BENCHSUPPORT_H
#define BENCHSUPPORT_H

#include "ratioreporter.h"

#include <QString>
#include <QVector>

// One comparison a benchmark program reports: the time of `ours` divided by that of `baseline`
// (both names of registered benchmarks), printed as "RATIO <name> <value>".
struct BenchRatio
{
    QString name;
    QString ours;
    QString baseline;
};

// Runs every registered benchmark, then prints the ratios. Returns the exit code: 1 when a
// ratio's benchmarks did not both run.
int runBenchmarks(int argc, char **argv, const QVector<BenchRatio> &ratios);

#endif
