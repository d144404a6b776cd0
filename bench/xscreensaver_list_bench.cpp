// xscreensaver_list_bench.cpp - what adding pavo to a long ~/.xscreensaver costs as the file
// grows: the lines without a colon before its list are read in one pass, so four times the
// lines take about four times as long.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/ratios.h"
#include "host/xscreensaver_list.h"

namespace {

void BenchAddToLongList(benchmark::State& state) {
    std::string file;
    for (int64_t i = 0; i < state.range(0); ++i) file += "no colon on this line at all\n";
    file += "programs:\t\\\n  maze -root \\n\n";
    for (auto _ : state) benchmark::DoNotOptimize(AddPavoToList(file, true, "").text.size());
}

void Register() {
    // The argument, the number of lines, ends each benchmark's name.
    benchmark::RegisterBenchmark("AddPavoToList", BenchAddToLongList)
        ->Arg(20000)
        ->Arg(80000)
        ->Unit(benchmark::kMillisecond);
    AddRatio("XScreenSaver list of 80000 lines / of 20000", "AddPavoToList/80000", "AddPavoToList/20000",
             "about 4 (one pass)");
}

BenchRegistration registration(Register);

}  // namespace
