// output_file.h - opening, finishing and abandoning one file the export tool writes.
//
// Where the name leads decides how it is written, so that nothing but a regular file is ever
// replaced:
//   - a name not yet taken, or a regular file: written under a new temporary name beside it
//     (".pavo-frames-" and eight letters, created only where nothing has that name, never
//     through a link) and renamed into place only when complete, so a failed or interrupted
//     export never leaves half a file under the name, and never writes into another file;
//   - a symbolic link: followed; the file it points at is what gets written, as above;
//   - a device, a FIFO or a socket, and "-" where standard output is allowed: written directly;
//   - a folder: refused.
// While a temporary file exists, SIGINT, SIGTERM and SIGHUP remove it before the process ends
// as the signal would have ended it (InstallCleanupOnSignals).
//
// Error convention: the calls return false with `error` holding one line that names the file
// and the system's reason; no exception escapes them.
#pragma once

#include <cstdio>
#include <string>

struct OutputFile {
    std::FILE* file = nullptr;
    std::string name;       // as the user gave it, for messages
    std::string target;     // where the bytes end up, links followed
    std::string temporary;  // written first and renamed to target; empty when written directly
    bool isStandardOutput = false;
};

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file, if one is open, and then end the
// process with the signal's usual status. Call once, before the first OpenOutput.
void InstallCleanupOnSignals();

// Opens `name` for writing as above; "-" means standard output when allowStandardOutput.
bool OpenOutput(OutputFile& output, const std::string& name, bool allowStandardOutput, std::string& error);

// Proves a file can be made in `folder` by making one (a temporary file, as above, removed again
// and covered by the same signal cleanup), before any work is done.
bool ProveFolderWritable(const std::string& folder, std::string& error);

// Flushes and closes the file and, for a temporary one, renames it into place.
bool CommitOutput(OutputFile& output, std::string& error);

// Closes the file and removes the temporary one; what was written directly stays.
void AbandonOutput(OutputFile& output);

// The text for the last failed write to `output`: errno's reason, or "write failed".
std::string WriteError(const OutputFile& output);
