// ratios.h - benchmarks that are read as the ratio of two timings taken in the same run.
//
// Each benchmark file registers its benchmarks and the ratios to print; bench_main.cpp runs them
// all and prints every ratio whose two timings were taken.
#pragma once

#include <string>

// After the run, prints `label`: time(numerator) / time(denominator), with `goal` beside it.
void AddRatio(const std::string& label, const std::string& numerator, const std::string& denominator,
              const std::string& goal);

// Registers `fn` at static initialisation time; a file's registrations go in one function.
struct BenchRegistration {
    explicit BenchRegistration(void (*fn)()) { fn(); }
};
