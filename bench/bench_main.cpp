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

// Prints as usual and keeps each benchmark's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> nanoseconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                nanoseconds[run.benchmark_name()] =
                    run.real_accumulated_time * 1e9 / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

void AddRatio(const std::string& label, const std::string& numerator,
              const std::string& denominator, const std::string& goal) {
    Ratios().push_back({label, numerator, denominator, goal});
}

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nRatios (time / time, same run):\n");
    for (const Ratio& ratio : Ratios()) {
        const auto top = reporter.nanoseconds.find(ratio.numerator);
        const auto bottom = reporter.nanoseconds.find(ratio.denominator);
        if (top == reporter.nanoseconds.end() || bottom == reporter.nanoseconds.end()) continue;
        std::printf("  %-52s %10.1f us / %10.1f us = %7.3f   (goal %s)\n", ratio.label.c_str(),
                    top->second / 1000.0, bottom->second / 1000.0, top->second / bottom->second,
                    ratio.goal.c_str());
    }
    benchmark::Shutdown();
    return 0;
}
