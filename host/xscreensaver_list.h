// xscreensaver_list.h - `pavo --add-to-xscreensaver`: puts pavo in the user's XScreenSaver list.
//
// XScreenSaver keeps its list of hacks in the `programs:` resource of ~/.xscreensaver, one entry
// a line, each line ending in `\n\`; without that file it takes the `*programs:` resource of its
// system defaults (/etc/X11/app-defaults/XScreenSaver). Nothing in xscreensaver-settings adds a
// program to the list, so pavo does it itself:
//   - ~/.xscreensaver missing: written from the system's default list with pavo first, so that
//     no hack the user had is lost;
//   - pavo not in its list: one line inserted at the top of `programs:`, every other byte kept,
//     the old file kept beside it as ~/.xscreensaver.bak, the new one put in place in one rename;
//   - pavo in the list already (in any entry whose program is pavo): nothing changes.
// A link named ~/.xscreensaver is followed: its target is what changes.
//
// Error convention: the text functions are pure and cannot fail; AddToXScreenSaverList prints
// one line (stdout for what it did, stderr beginning "pavo:" for why it could not) and returns
// the process's exit status, 0 or 1.
#pragma once

#include <string>

// The entry pavo adds: XScreenSaver runs it with --root, its settings add --window-id.
extern const char kPavoListEntry[];

// Whether a `programs:` value already holds an entry whose program is pavo.
bool ListHasPavo(const std::string& fileText);

// The user's file with pavo's line inserted first into its `programs:` resource. A file without
// one gets the system's default list (`appDefaults`, the defaults file's text) appended, with
// pavo first. `fileText` must not hold pavo already.
std::string InsertPavo(const std::string& fileText, const std::string& appDefaults);

// Does the whole command, on the files named above; returns the exit status.
int AddToXScreenSaverList();
