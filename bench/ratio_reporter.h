#pragma once
// The reporter of every benchmark program: it prints as the console does and keeps, of
// each benchmark, the figure that the program's closing ratio lines are made from.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    enum Statistic {
        // The least of the runs: the machine is shared, and the least disturbed run is
        // the one nearest the true cost.
        kLeast,
        // The median of the repetitions, or the one run where there are no repetitions.
        kMedian,
    };

    // Keeps the real time per iteration in ns or, when `counter` is named, the value of
    // that counter.
    explicit RatioReporter(Statistic statistic, const char* counter = nullptr)
        : ConsoleReporter(OO_Tabular), statistic(statistic), counter(counter) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            double value = 0;
            if (run.error_occurred || !valueOf(run, &value)) continue;
            const std::string& args = run.run_name.args;
            double& kept = figures[run.run_name.function_name + (args.empty() ? "" : "/" + args)];
            if (run.run_type == Run::RT_Iteration) {
                // For the median, a benchmark's runs are reported before its aggregates,
                // so the median, where there is one, comes later and replaces the run.
                if (statistic == kMedian || kept == 0 || value < kept) kept = value;
            } else if (statistic == kMedian && run.aggregate_name == "median") {
                kept = value;
            }
        }
    }

    // By the name the benchmark was given, with its argument if it has one: "update/128".
    // 0 when it has no figure: it did not run, or failed.
    double figure(const std::string& name) const {
        const auto found = figures.find(name);
        return found == figures.end() ? 0 : found->second;
    }

private:
    bool valueOf(const Run& run, double* value) const {
        if (counter == nullptr) {
            *value = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            return true;
        }
        const auto found = run.counters.find(counter);
        if (found == run.counters.end()) return false;
        *value = found->second.value;
        return true;
    }

    const Statistic statistic;
    const char* const counter;
    std::map<std::string, double> figures;
};
