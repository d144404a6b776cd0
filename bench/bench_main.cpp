// bench_main.cpp - runs every registered benchmark, then prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

#include "bench/ratios.h"

namespace {

struct Ratio {
    std::string label, numerator, denominator, goal;
};

std::vector<Ratio>& Ratios() {
    static std::vector<Ratio> ratios;
    return ratios;
}

// Prints as usual and keeps each benchmark's time per iteration: the median of its repetitions
// where it was repeated, else its one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if ((median || single) && run.iterations > 0) {
                nanoseconds[run.run_name.str()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

void AddRatio(const std::string& label, const std::string& numerator, const std::string& denominator,
              const std::string& goal) {
    Ratios().push_back({label, numerator, denominator, goal});
}

int main(int argc, char** argv) {
    // On a shared machine one timing can land in a noisy moment and skew a ratio. By default each
    // benchmark is therefore run five times, the runs of all benchmarks shuffled together, and
    // the ratios taken between medians. Flags given on the command line come later and win.
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregatesOnly[] = "--benchmark_display_aggregates_only=true";
    args.insert(args.begin() + 1, {repetitions, interleaving, aggregatesOnly});
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nRatios (time / time, same run):\n");
    for (const Ratio& ratio : Ratios()) {
        const auto top = reporter.nanoseconds.find(ratio.numerator);
        const auto bottom = reporter.nanoseconds.find(ratio.denominator);
        if (top == reporter.nanoseconds.end() || bottom == reporter.nanoseconds.end()) continue;
        std::printf("  %-52s %10.1f us / %10.1f us = %7.3f   (goal %s)\n", ratio.label.c_str(), top->second / 1000.0,
                    bottom->second / 1000.0, top->second / bottom->second, ratio.goal.c_str());
    }
    benchmark::Shutdown();
    return 0;
}
