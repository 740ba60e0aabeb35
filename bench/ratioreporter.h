#ifndef RATIOREPORTER_H
#define RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

// Prints the runs as Google Benchmark does and keeps each benchmark's real time per iteration,
// so that a program can end with the lines "RATIO <name> <ours / baseline>".
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Colour only on a terminal: lines read by scripts must start with "RATIO", not an escape code.
    RatioReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Aggregates of repeated runs come under their own names ("..._median", "..._min").
        for (const Run &run : runs)
            m_realTimes[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    // Real time of one iteration, in the benchmark's time unit; 0 when it did not run.
    double realTime(const std::string &benchmark) const
    {
        const auto found = m_realTimes.find(benchmark);
        return found == m_realTimes.end() ? 0.0 : found->second;
    }

    // Prints "RATIO <name> <ours / baseline>", with "(goal <= <goal>)" after it when the ratio
    // has a goal (a positive one); false when either did not run.
    bool printRatio(const char *name, const std::string &ours, const std::string &baseline, double goal = 0) const
    {
        const double baselineTime = realTime(baseline);
        if (baselineTime <= 0 || realTime(ours) <= 0)
            return false;
        printRatioLine(name, realTime(ours) / baselineTime, goal);
        return true;
    }

    // The line of one ratio, for ratios a program computes itself.
    static void printRatioLine(const char *name, double ratio, double goal = 0)
    {
        if (goal > 0)
            std::printf("RATIO %s %.3f (goal <= %g)\n", name, ratio, goal);
        else
            std::printf("RATIO %s %.3f\n", name, ratio);
    }

private:
    std::map<std::string, double> m_realTimes;
};

#endif
