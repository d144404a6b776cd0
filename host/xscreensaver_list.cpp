// xscreensaver_list.cpp - see xscreensaver_list.h.
#include "host/xscreensaver_list.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

const char kPavoListEntry[] = "pavo --root";

namespace {

const char kAppDefaultsPath[] = "/etc/X11/app-defaults/XScreenSaver";
// The head of a list pavo writes from the system's defaults.
const char kFreshFileHeader[] =
    "# XScreenSaver Preferences File\n"
    "# Written by pavo --add-to-xscreensaver, from the list XScreenSaver comes with.\n\n";

// One entry line as XScreenSaver's own lists are laid out.
std::string EntryLine() { return std::string("\t\t\t\t") + kPavoListEntry + "\t\t\t\t    \\n\\\n"; }

// Where a resource named `name` (with or without the leading '*') starts and ends in `text`:
// [begin, end) covers its first line and every continuation line, newlines included. `nameEnd`
// is just past its colon. False when there is none.
struct ResourceSpan {
    size_t begin = 0;
    size_t nameEnd = 0;
    size_t firstLineEnd = 0;  // just past the first line's newline
    size_t end = 0;
};

size_t LineEnd(const std::string& text, size_t from) {
    const size_t newline = text.find('\n', from);
    return newline == std::string::npos ? text.size() : newline + 1;
}

bool ContinuesOnNextLine(const std::string& text, size_t lineBegin, size_t lineEnd) {
    size_t last = lineEnd;
    if (last > lineBegin && text[last - 1] == '\n') --last;
    return last > lineBegin && text[last - 1] == '\\';
}

bool FindPrograms(const std::string& text, ResourceSpan& span) {
    for (size_t line = 0; line < text.size();) {
        const size_t end = LineEnd(text, line);
        size_t at = line;
        while (at < end && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (at < end && text[at] == '*') ++at;
        const std::string name = "programs";
        if (text.compare(at, name.size(), name) == 0) {
            size_t colon = at + name.size();
            while (colon < end && (text[colon] == ' ' || text[colon] == '\t')) ++colon;
            if (colon < end && text[colon] == ':') {
                span.begin = line;
                span.nameEnd = colon + 1;
                span.firstLineEnd = end;
                size_t last = line;
                size_t lastEnd = end;
                while (ContinuesOnNextLine(text, last, lastEnd) && lastEnd < text.size()) {
                    last = lastEnd;
                    lastEnd = LineEnd(text, last);
                }
                span.end = lastEnd;
                return true;
            }
        }
        // A value continued onto the next lines is part of this resource, not a new one.
        size_t next = end;
        while (ContinuesOnNextLine(text, line, next) && next < text.size()) {
            line = next;
            next = LineEnd(text, line);
        }
        line = next;
    }
    return false;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\n')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\n')) --b;
    return s.substr(a, b - a);
}

// The program an entry runs: after an optional '-' (disabled), a visual ("GL:") and a quoted
// name, the first word, without its folder.
std::string EntryProgram(std::string entry) {
    entry = Trim(entry);
    if (!entry.empty() && entry[0] == '-') entry = Trim(entry.substr(1));
    const size_t firstSpace = entry.find_first_of(" \t");
    const std::string firstWord = entry.substr(0, firstSpace);
    if (!firstWord.empty() && firstWord.back() == ':' && firstWord[0] != '"') {
        entry = Trim(firstSpace == std::string::npos ? "" : entry.substr(firstSpace));
    }
    if (!entry.empty() && entry[0] == '"') {
        const size_t close = entry.find('"', 1);
        entry = Trim(close == std::string::npos ? "" : entry.substr(close + 1));
    }
    std::string program = entry.substr(0, entry.find_first_of(" \t"));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

// The text of the defaults' `*programs:` resource as a user file's `programs:` resource, with
// pavo's line first.
std::string DefaultProgramsWithPavo(const std::string& appDefaults) {
    ResourceSpan span;
    if (!FindPrograms(appDefaults, span)) {
        return std::string("programs:\t\\\n\t\t\t\t") + kPavoListEntry + "\t\t\t\t    \\n\n";
    }
    std::string resource = appDefaults.substr(span.begin, span.end - span.begin);
    if (resource.empty() || resource.back() != '\n') resource += '\n';
    const size_t star = resource.find('*');
    const size_t colon = resource.find(':');
    if (star != std::string::npos && star < colon) resource.erase(star, 1);
    ResourceSpan own;
    FindPrograms(resource, own);
    std::string withPavo = resource;
    // The defaults' first line holds only the name; pavo goes right after it.
    return withPavo.insert(own.firstLineEnd, EntryLine());
}

}  // namespace

bool ListHasPavo(const std::string& fileText) {
    ResourceSpan span;
    if (!FindPrograms(fileText, span)) return false;
    std::string value;
    for (size_t line = span.nameEnd; line < span.end;) {
        const size_t end = LineEnd(fileText, line);
        std::string part = fileText.substr(line, end - line);
        if (!part.empty() && part.back() == '\n') part.pop_back();
        if (!part.empty() && part.back() == '\\') part.pop_back();
        value += part;
        line = end;
    }
    // Entries are separated by the two characters \n.
    for (size_t from = 0; from <= value.size();) {
        const size_t to = value.find("\\n", from);
        const std::string entry = value.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (EntryProgram(entry) == "pavo") return true;
        if (to == std::string::npos) break;
        from = to + 2;
    }
    return false;
}

std::string InsertPavo(const std::string& fileText, const std::string& appDefaults) {
    ResourceSpan span;
    if (!FindPrograms(fileText, span)) {
        std::string text = fileText;
        if (!text.empty() && text.back() != '\n') text += '\n';
        return text + DefaultProgramsWithPavo(appDefaults);
    }
    std::string text = fileText;
    const std::string afterName = text.substr(span.nameEnd, span.firstLineEnd - span.nameEnd);
    if (Trim(afterName) == "\\") return text.insert(span.firstLineEnd, EntryLine());
    // The first entry shares the name's line (or the value is on one line): the name's line is
    // broken after the colon, and what followed it moves to a line of its own.
    return text.insert(span.nameEnd, "\t\\\n" + EntryLine());
}

// =============================================================================================
// The files
// =============================================================================================

namespace {

bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return false;
    text = content.str();
    return true;
}

// Writes `text` to `path` through a fresh file in the same folder, renamed over it when whole.
bool ReplaceAtomically(const std::string& path, const std::string& text, mode_t mode, std::string& why) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string pattern = folder + "/.xscreensaver-pavo-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        why = "cannot make a file in " + folder + ": " + std::strerror(errno);
        return false;
    }
    size_t written = 0;
    bool ok = true;
    while (ok && written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) written += static_cast<size_t>(n);
    }
    ok = ok && fchmod(fd, mode) == 0 && fsync(fd) == 0;
    const int saved = errno;
    ok = close(fd) == 0 && ok;
    if (ok && rename(name.data(), path.c_str()) == 0) return true;
    why = "cannot write " + path + ": " + std::strerror(ok ? errno : saved);
    unlink(name.data());
    return false;
}

mode_t GetUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

int Failure(const std::string& why) {
    std::fprintf(stderr, "pavo: %s\n", why.c_str());
    return 1;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

}  // namespace

int AddToXScreenSaverList() {
    const std::string home = HomeFolder();
    if (home.empty()) return Failure("cannot find your home folder (HOME is not set)");
    const std::string named = home + "/.xscreensaver";
    std::string path = named;
    struct stat info = {};
    const bool exists = lstat(named.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) return Failure("cannot look at " + named + ": " + std::strerror(errno));
    if (exists && S_ISLNK(info.st_mode)) {
        char target[PATH_MAX] = {};
        if (realpath(named.c_str(), target) == nullptr) {
            return Failure("cannot follow the link " + named + ": " + std::strerror(errno));
        }
        path = target;
        if (stat(path.c_str(), &info) != 0) return Failure("cannot look at " + path + ": " + std::strerror(errno));
    }
    if (exists && !S_ISREG(info.st_mode)) return Failure(path + " is not a regular file");

    std::string text;
    if (exists && !ReadWhole(path, text)) return Failure("cannot read " + path + ": " + std::strerror(errno));
    if (ListHasPavo(text)) {
        std::printf("pavo: pavo is in your XScreenSaver list already (%s); nothing changed\n", path.c_str());
        return 0;
    }
    ResourceSpan span;
    std::string defaults;
    if (!FindPrograms(text, span) && !ReadWhole(kAppDefaultsPath, defaults)) {
        return Failure(std::string("cannot read XScreenSaver's default list ") + kAppDefaultsPath + ": " +
                       std::strerror(errno) + " (is XScreenSaver installed?)");
    }
    if (!exists) {
        std::string why;
        const std::string fresh = kFreshFileHeader + InsertPavo("", defaults);
        if (!ReplaceAtomically(path, fresh, 0644 & ~GetUmask(), why)) return Failure(why);
        std::printf("pavo: wrote %s, XScreenSaver's default list with pavo first\n", path.c_str());
        return 0;
    }
    const std::string backup = path + ".bak";
    std::string why;
    if (!ReplaceAtomically(backup, text, info.st_mode & 07777, why)) return Failure(why);
    if (!ReplaceAtomically(path, InsertPavo(text, defaults), info.st_mode & 07777, why)) return Failure(why);
    std::printf("pavo: added pavo first to the programs of %s (the old file is %s)\n", path.c_str(), backup.c_str());
    return 0;
}
