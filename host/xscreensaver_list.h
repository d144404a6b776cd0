// xscreensaver_list.h - `pavo --add-to-xscreensaver`: puts pavo in the user's XScreenSaver list.
//
// XScreenSaver keeps its list of hacks in the `programs:` resource of ~/.xscreensaver, one entry
// a line, each line ending in `\n\`; without that file it takes the `*programs:` resource of its
// system defaults (/etc/X11/app-defaults/XScreenSaver). Nothing in xscreensaver-settings adds a
// program to the list, so pavo does it itself, reading the file exactly as XScreenSaver does:
//   - a line is continued only by a backslash right before its newline;
//   - a resource is `name:` after optional blanks; only the plain name counts (`*programs:` and
//     `programs :` are not read), in any case (`Programs:` is the list too), and of two with the
//     same name the last one wins;
//   - an entry starting with `-` is disabled; `selected:` is the 0-based index of the entry
//     `mode: one` runs, disabled entries counted.
// What it does:
//   - ~/.xscreensaver missing: written from the system's default list with pavo first, so that
//     no hack the user had is lost;
//   - no list XScreenSaver reads: the default list with pavo first appended (it then reads that),
//     `selected:` moved on by one, since it named an entry of that same list;
//   - pavo not in the list read: one line inserted at the top of it, `selected:` moved on by one
//     so that the user's choice stays the same hack, every other byte kept;
//   - pavo there but disabled: its `-` taken away;
//   - pavo there and enabled: nothing changes, and no file is written.
// A change keeps the old file as ~/.xscreensaver.bak and puts the new one in place in one rename;
// both keep the old file's owner, group and mode (a new file is the home folder's owner's).
// It refuses, changing nothing, a file without its owner's write permission and a list that a
// blank after a backslash cuts short (XScreenSaver reads nothing of it past that line). A link
// named ~/.xscreensaver is followed: its target is what changes.
//
// Error convention: the text functions are pure and cannot fail (a refusal is a result, with its
// reason); AddToXScreenSaverList prints one line (stdout for what it did, stderr beginning
// "pavo:" for why it could not) and returns the process's exit status, 0 or 1.
#pragma once

#include <string>

// The entry pavo adds: XScreenSaver runs it with --root, its settings add --window-id.
extern const char kPavoListEntry[];
// The system's defaults, whose `*programs:` XScreenSaver runs where the user's file has none.
extern const char kAppDefaultsPath[];

// Whether the list XScreenSaver reads from `fileText` holds an enabled entry whose program is pavo.
bool ListHasPavo(const std::string& fileText);

enum class ListChange {
    kNone,      // pavo is listed and enabled already
    kWritten,   // there was no file: the defaults with pavo first
    kAppended,  // there was no list XScreenSaver reads: the defaults with pavo first appended
    kInserted,  // pavo's line went in at the top of the list
    kEnabled,   // a disabled pavo entry was enabled
    kRefused,   // the list cannot be edited so that XScreenSaver reads it: see `why`
};

struct ListEdit {
    ListChange change = ListChange::kNone;
    std::string text;  // the file as it is to be; for kNone and kRefused, as it was
    std::string why;   // for kRefused: one line, without the "pavo: " prefix
};

// The user's file (`exists` false when there is none) with pavo put in the list XScreenSaver
// reads; `appDefaults` is the system defaults file's text, used only where there is no list.
ListEdit AddPavoToList(const std::string& fileText, bool exists, const std::string& appDefaults);

// Does the whole command, on the files named above; returns the exit status
// (xscreensaver_file.cpp).
int AddToXScreenSaverList();
