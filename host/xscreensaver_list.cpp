// xscreensaver_list.cpp - the list as text: read as XScreenSaver reads it, and edited
// (xscreensaver_list.h). The files are xscreensaver_file.cpp's.
#include "host/xscreensaver_list.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

const char kPavoListEntry[] = "pavo --root";
const char kAppDefaultsPath[] = "/etc/X11/app-defaults/XScreenSaver";

namespace {

// The head of a list pavo writes from the system's defaults.
const char kFreshFileHeader[] =
    "# XScreenSaver Preferences File\n"
    "# Written by pavo --add-to-xscreensaver, from the list XScreenSaver comes with.\n\n";

// One entry line as XScreenSaver's own lists are laid out; `continued` when more of the list
// follows it.
std::string EntryLine(bool continued = true) {
    return std::string("\t\t\t\t") + kPavoListEntry + "\t\t\t\t    \\n" + (continued ? "\\\n" : "\n");
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (IsBlank(s[a]) || s[a] == '\n')) ++a;
    while (b > a && (IsBlank(s[b - 1]) || s[b - 1] == '\n')) --b;
    return s.substr(a, b - a);
}

size_t LineEnd(const std::string& text, size_t from) {
    const size_t newline = text.find('\n', from);
    return newline == std::string::npos ? text.size() : newline + 1;
}

// A physical line is continued only by a backslash right before its newline.
bool Continues(const std::string& text, size_t lineEnd) {
    return lineEnd >= 2 && text[lineEnd - 1] == '\n' && text[lineEnd - 2] == '\\';
}

// One resource line as XScreenSaver reads it: its physical lines joined, "name: value".
struct ResourceLine {
    std::string name;         // between the leading blanks and the colon
    size_t begin = 0;         // its first byte in the file
    size_t firstLineEnd = 0;  // just past its first physical line
    size_t lastLineBegin = 0;
    size_t end = 0;             // just past its last physical line
    size_t valueBegin = 0;      // just past the colon
    size_t lastLineNumber = 1;  // of its last physical line, from 1
};

std::vector<ResourceLine> ReadResourceLines(const std::string& text) {
    std::vector<ResourceLine> lines;
    size_t number = 1;
    for (size_t at = 0; at < text.size();) {
        ResourceLine line;
        line.begin = at;
        line.firstLineEnd = LineEnd(text, at);
        line.lastLineBegin = at;
        line.end = line.firstLineEnd;
        while (Continues(text, line.end) && line.end < text.size()) {
            line.lastLineBegin = line.end;
            line.end = LineEnd(text, line.end);
            ++number;
        }
        line.lastLineNumber = number++;
        at = line.end;
        size_t key = line.begin;
        while (key < line.end && IsBlank(text[key])) ++key;
        // Looked for in this line alone: a search on to the file's next colon would make a file
        // of lines without one cost the square of its length.
        const auto colon = std::find(text.begin() + static_cast<std::ptrdiff_t>(key),
                                     text.begin() + static_cast<std::ptrdiff_t>(line.end), ':');
        if (colon == text.begin() + static_cast<std::ptrdiff_t>(line.end)) continue;
        line.name = std::string(text.begin() + static_cast<std::ptrdiff_t>(key), colon);
        line.valueBegin = static_cast<size_t>(colon - text.begin()) + 1;
        lines.push_back(line);
    }
    return lines;
}

// How a file's resource names are matched: XScreenSaver reads the user's file itself and
// compares names without case (`Programs:` is its list too); the system's defaults are read by
// Xlib's resource manager, which keeps case.
enum class NameCase { kIgnored, kKept };

bool SameName(const std::string& a, const std::string& b, NameCase nameCase) {
    if (a.size() != b.size()) return false;
    if (nameCase == NameCase::kKept) return a == b;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The last line named `name`: the one XScreenSaver keeps, pointing into `lines`. Null when there
// is none.
const ResourceLine* FindResource(const std::vector<ResourceLine>& lines, const std::string& name,
                                 NameCase nameCase = NameCase::kIgnored) {
    const ResourceLine* found = nullptr;
    for (const ResourceLine& line : lines) {
        if (SameName(line.name, name, nameCase)) found = &line;
    }
    return found;
}

// A resource's value with its continuations taken out, and where each of its bytes is in the file.
struct JoinedValue {
    std::string text;
    std::vector<size_t> offsets;
};

JoinedValue JoinValue(const std::string& text, const ResourceLine& line) {
    JoinedValue value;
    for (size_t at = line.valueBegin; at < line.end; ++at) {
        if (text[at] == '\\' && at + 1 < line.end && text[at + 1] == '\n') {
            ++at;
            continue;
        }
        if (text[at] == '\n') continue;
        value.text += text[at];
        value.offsets.push_back(at);
    }
    return value;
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

// pavo's entries in a list: whether one is enabled, and the file offset of the first disabled
// one's '-' (npos when there is none).
struct PavoEntries {
    bool enabled = false;
    size_t disabledMark = std::string::npos;
};

PavoEntries FindPavo(const std::string& text, const ResourceLine& programs) {
    const JoinedValue value = JoinValue(text, programs);
    PavoEntries found;
    // Entries are separated by the two characters \n.
    for (size_t from = 0; from <= value.text.size();) {
        size_t to = value.text.find("\\n", from);
        if (to == std::string::npos) to = value.text.size();
        const std::string entry = value.text.substr(from, to - from);
        if (EntryProgram(entry) == "pavo") {
            size_t first = from;
            while (first < to && IsBlank(value.text[first])) ++first;
            const bool disabled = first < to && value.text[first] == '-';
            if (!disabled) found.enabled = true;
            if (disabled && found.disabledMark == std::string::npos) found.disabledMark = value.offsets[first];
        }
        from = to + 2;
    }
    return found;
}

// The text of the defaults' `*programs:` resource as a user file's `programs:` resource, with
// pavo's line first.
std::string DefaultProgramsWithPavo(const std::string& appDefaults) {
    const std::vector<ResourceLine> lines = ReadResourceLines(appDefaults);
    const ResourceLine* list = FindResource(lines, "*programs", NameCase::kKept);
    if (list == nullptr) return std::string("programs:\t\\\n") + EntryLine(false);
    std::string resource = appDefaults.substr(list->begin, list->end - list->begin);
    if (resource.back() != '\n') resource += '\n';
    resource.erase(resource.find('*'), 1);
    // The defaults' first line holds only the name; pavo goes right after it.
    return resource.insert(resource.find('\n') + 1, EntryLine());
}

// Where `selected:` is, moved on by one so that it names the same entry after one went in above
// it. Unchanged when it is missing or names none (a negative number, or not a number).
std::string MoveSelectionOn(std::string text) {
    const std::vector<ResourceLine> lines = ReadResourceLines(text);
    const ResourceLine* selected = FindResource(lines, "selected");
    if (selected == nullptr) return text;
    size_t first = selected->valueBegin;
    while (first < selected->end && IsBlank(text[first])) ++first;
    size_t last = first;
    while (last < selected->end && text[last] >= '0' && text[last] <= '9') ++last;
    if (last == first || last - first > 9 || Trim(text.substr(last, selected->end - last)) != "") return text;
    const long index = std::strtol(text.substr(first, last - first).c_str(), nullptr, 10);
    return text.replace(first, last - first, std::to_string(index + 1));
}

// Where a blank after a backslash, meant to continue the list, ends it instead: the line, from 1
// (0 when the list ends as written), and whether that blank is the carriage return of a file
// saved with Windows' line ends.
struct ListCut {
    size_t line = 0;
    bool carriageReturn = false;
};

ListCut ListCutShortAt(const std::string& text, const ResourceLine& programs) {
    std::string last = text.substr(programs.lastLineBegin, programs.end - programs.lastLineBegin);
    if (!last.empty() && last.back() == '\n') last.pop_back();
    if (last.empty() || last.back() == '\\') return {};
    size_t end = last.size();
    while (end > 0 && IsBlank(last[end - 1])) --end;
    if (end == last.size() || end == 0 || last[end - 1] != '\\') return {};
    return ListCut{programs.lastLineNumber, last.back() == '\r'};
}

std::string CutShortReason(const ListCut& cut) {
    const std::string line = "line " + std::to_string(cut.line);
    if (cut.carriageReturn) {
        return line +
               " ends in a carriage return after its backslash (the file has Windows line ends), so XScreenSaver "
               "ends its programs there; save it with plain line ends and run this again";
    }
    return line +
           " has a blank after its backslash, so XScreenSaver ends its programs there; remove the blank "
           "and run this again";
}

}  // namespace

bool ListHasPavo(const std::string& fileText) {
    const std::vector<ResourceLine> lines = ReadResourceLines(fileText);
    const ResourceLine* programs = FindResource(lines, "programs");
    return programs != nullptr && FindPavo(fileText, *programs).enabled;
}

ListEdit AddPavoToList(const std::string& fileText, bool exists, const std::string& appDefaults) {
    ListEdit edit;
    edit.text = fileText;
    if (!exists) {
        edit.change = ListChange::kWritten;
        edit.text = kFreshFileHeader + DefaultProgramsWithPavo(appDefaults);
        return edit;
    }
    const std::vector<ResourceLine> lines = ReadResourceLines(fileText);
    const ResourceLine* programs = FindResource(lines, "programs");
    if (programs == nullptr) {
        // XScreenSaver ran the defaults' list: the one appended is that list with pavo on top, so
        // the user's `selected:` moves on as for an insertion.
        edit.change = ListChange::kAppended;
        if (!edit.text.empty() && edit.text.back() != '\n') edit.text += '\n';
        edit.text = MoveSelectionOn(edit.text + DefaultProgramsWithPavo(appDefaults));
        return edit;
    }
    const ListCut cut = ListCutShortAt(fileText, *programs);
    if (cut.line != 0) {
        edit.change = ListChange::kRefused;
        edit.why = CutShortReason(cut);
        return edit;
    }
    const PavoEntries pavo = FindPavo(fileText, *programs);
    if (pavo.enabled) return edit;
    if (pavo.disabledMark != std::string::npos) {
        edit.change = ListChange::kEnabled;
        edit.text.erase(pavo.disabledMark, 1);
        return edit;
    }
    edit.change = ListChange::kInserted;
    std::string& text = edit.text;
    const std::string onNameLine =
        Trim(text.substr(programs->valueBegin, programs->firstLineEnd - programs->valueBegin));
    if (onNameLine == "\\" && programs->firstLineEnd == text.size() && text.back() != '\n') {
        // The file ends in "programs: \" with nothing after it: an empty list.
        text.push_back('\n');
        text.append(EntryLine(false));
    } else if (onNameLine == "\\") {
        text.insert(programs->firstLineEnd, EntryLine());
    } else {
        // The first entry shares the name's line (or the value is on one line): the name's line
        // is broken after the colon, and what followed it moves to a line of its own.
        text.insert(programs->valueBegin, "\t\\\n" + EntryLine());
    }
    text = MoveSelectionOn(text);
    return edit;
}
