// options.h - pavo-frames' command line: what it asks for, read from the arguments, and the help.
//
// Error convention: ParseArguments returns false with one line in `error` naming what it cannot
// take; it prints nothing.
#pragma once

#include <cstdint>
#include <string>

// What the command line asks for.
struct Options {
    int32_t width = 0;
    int32_t height = 0;
    int64_t firstFrame = 0;
    int64_t lastFrame = 0;
    std::string outDir;
    bool png = false;     // with --out: PNG files instead of BMP
    std::string gifPath;  // --gif
    bool hashes = false;
    bool help = false;
    bool version = false;  // --version: print it and do nothing else
};

// The help, with only the options this build can write.
extern const char kUsage[];

bool ParseArguments(int argc, char** argv, Options& options, std::string& error);
