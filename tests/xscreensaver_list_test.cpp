// XScreenSaver's list: finding pavo in it as XScreenSaver reads it, and adding it with one line
// and every other byte kept, the user's choice of hack included.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/xscreensaver_list.h"

namespace {

// The entry as an insert writes it. It closes with a literal backslash-n, which ends the entry,
// and a backslash before the real newline, which carries the list on to the next line, so it fits
// wherever something follows.
const std::string kLine = "\t\t\t\tpavo --root\t\t\t\t    \\n\\\n";
// The same entry without the final backslash, so the list stops here. It is expected where the
// file ended straight after the name's backslash and no entry follows.
const std::string kLastLine = "\t\t\t\tpavo --root\t\t\t\t    \\n\n";

// A defaults file laid out as XScreenSaver's own.
const std::string kAppDefaults =
    "*mode:\t\t\trandom\n"
    "*programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "\t\t\t\tattraction --root\t\t\t    \\n\n"
    "*pointerHysteresis: 10\n";

// The defaults' list as a user file's, with pavo first.
const std::string kDefaultsWithPavo = "programs:\t\t\t\t\t\t\t\t      \\\n" + kLine +
                                      "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                                      "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                                      "\t\t\t\tattraction --root\t\t\t    \\n\n";

// Passes true for a file that exists and drops the kind of change, for a test that compares the
// text alone.
std::string Added(const std::string& file) { return AddPavoToList(file, true, kAppDefaults).text; }

TEST(XScreenSaverList, FindsAnEnabledPavoInTheListXScreenSaverReads) {
    const struct {
        const char* text;
        bool has;
    } cases[] = {
        {"programs: \\\n  maze -root \\n\\\n  pavo --root \\n\n", true},
        {"programs: \\\n  GL: pavo --root \\n\n", true},  // a visual before it
        {"programs: \\\n  \"Pavo\" /usr/libexec/xscreensaver/pavo --root \\n\n", true},
        {"programs: pavo --root\n", true},            // on the name's line
        {"  programs: pavo --root\n", true},          // blanks before the name are read past
        {"programs: \\\n- pavo -root \\n\n", false},  // disabled
        {"*programs: pavo --root\n", false},          // XScreenSaver reads no resource class here
        {"programs : pavo --root\n", false},
        {"Programs: pavo --root\n", true},  // names are read without case
        {"PROGRAMS: \\\n  maze \\n\\\n  pavo \\n\n", true},
        {"programs: pavo --root\nPrograms: maze --root\n", false},
        {"programs: pavo --root\nprograms: maze --root\n", false},  // the last list wins
        {"programs: maze --root\nprograms: pavo --root\n", true},
        {"programs: \\ \n  pavo --root \\n\n", false},  // a blank after the backslash ends the list
        {"# programs: pavo --root\n", false},
        {"programs: \\\n  pavonine --root \\n\\\n  apavo \\n\n", false},
        {"textProgram: pavo\nprograms: \\\n  maze -root \\n\n", false},  // another resource
        {"programs:\nmode: one\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ListHasPavo(c.text), c.has);
    }
}

TEST(XScreenSaverList, InsertsOneLineFirstAndKeepsEveryOtherByte) {
    // The file is kept in four pieces so that the expected result is the same pieces with kLine
    // between the name's line and the first entry. Comparing whole strings then catches a change
    // to the comment, the tabs or the resource that follows.
    const std::string head = "# XScreenSaver Preferences File\ntimeout:\t0:10:00\n";
    const std::string name = "programs:\t\t\t\t\t\t\t      \\\n";
    const std::string rest = "  maze -root \\n\\\n- GL: sproingies -root \\n\n";
    const std::string tail = "pointerHysteresis: 10\n";
    const ListEdit edit = AddPavoToList(head + name + rest + tail, true, kAppDefaults);
    EXPECT_EQ(edit.change, ListChange::kInserted);
    EXPECT_EQ(edit.text, head + name + kLine + rest + tail);
    EXPECT_TRUE(ListHasPavo(edit.text));
}

TEST(XScreenSaverList, AListOnTheNamesLineIsBrokenAfterTheColon) {
    const std::string file = "mode: one\nprograms: maze -root \\n\\\n  blitspin -root \\n\n";
    // The name's line gains a tab and a backslash, and what stood after the colon moves below the
    // new entry with its leading blank: "programs: maze" becomes "programs:", then pavo, then "
    // maze".
    EXPECT_EQ(Added(file), "mode: one\nprograms:\t\\\n" + kLine + " maze -root \\n\\\n  blitspin -root \\n\n");
}

TEST(XScreenSaverList, WithoutAFileOrAListItTakesTheDefaultOneWithPavoFirst) {
    const ListEdit fresh = AddPavoToList("", false, kAppDefaults);
    EXPECT_EQ(fresh.change, ListChange::kWritten);
    EXPECT_NE(fresh.text.find("\n\n" + kDefaultsWithPavo), std::string::npos) << fresh.text;
    EXPECT_EQ(fresh.text.substr(fresh.text.size() - kDefaultsWithPavo.size()), kDefaultsWithPavo);
    // Defaults without a list: pavo alone.
    EXPECT_TRUE(ListHasPavo(AddPavoToList("", false, "*mode: random\n").text));

    const struct {
        const char* name;
        std::string file;
    } unread[] = {
        {"no list", "mode: one"},
        {"an empty file", ""},
        {"a resource class", "*programs: \\\n  maze -root \\n\n"},
        {"a blank before the colon", "programs : \\\n  maze -root \\n\n"},
        {"the colon only on a later line", "programs\nmode: one\n"},
    };
    for (const auto& c : unread) {
        SCOPED_TRACE(c.name);
        const ListEdit edit = AddPavoToList(c.file, true, kAppDefaults);
        EXPECT_EQ(edit.change, ListChange::kAppended);
        const std::string separator = c.file.empty() || c.file.back() == '\n' ? "" : "\n";
        EXPECT_EQ(edit.text, c.file + separator + kDefaultsWithPavo);
        EXPECT_TRUE(ListHasPavo(edit.text));
    }
}

// Each case is a file the user may have, and what adding pavo must make of it.
TEST(XScreenSaverList, EditsTheListXScreenSaverReadsAndKeepsTheUsersChoice) {
    const struct {
        const char* name;
        std::string file;
        ListChange change;
        std::string after;
    } cases[] = {
        {"the chosen hack stays chosen", "mode: one\nselected: 2\nprograms:\t\\\n  maze \\n\\\n  greynetic \\n\n",
         ListChange::kInserted, "mode: one\nselected: 3\nprograms:\t\\\n" + kLine + "  maze \\n\\\n  greynetic \\n\n"},
        {"the last selected: is the one read", "selected: 0\nselected:\t9\nprograms:\t\\\n  maze \\n\n",
         ListChange::kInserted, "selected: 0\nselected:\t10\nprograms:\t\\\n" + kLine + "  maze \\n\n"},
        {"no hack chosen", "selected: -1\nprograms:\t\\\n  maze \\n\n", ListChange::kInserted,
         "selected: -1\nprograms:\t\\\n" + kLine + "  maze \\n\n"},
        {"of two lists the last", "programs: maze \\n\nprograms:\t\\\n  deco \\n\n", ListChange::kInserted,
         "programs: maze \\n\nprograms:\t\\\n" + kLine + "  deco \\n\n"},
        {"a list cut off at the end of the file", "mode: one\nprograms:\t\\", ListChange::kInserted,
         "mode: one\nprograms:\t\\\n" + kLastLine},
        {"an empty list", "programs:\nmode: one\n", ListChange::kInserted, "programs:\t\\\n" + kLine + "\nmode: one\n"},
        {"a disabled pavo is enabled", "programs:\t\\\n  maze \\n\\\n-\t\t\t\tpavo --root \\n\n", ListChange::kEnabled,
         "programs:\t\\\n  maze \\n\\\n\t\t\t\tpavo --root \\n\n"},
        {"an enabled pavo beside a disabled one", "programs:\t\\\n- pavo --root \\n\\\n  pavo \\n\n", ListChange::kNone,
         "programs:\t\\\n- pavo --root \\n\\\n  pavo \\n\n"},
        {"a blank after the name's backslash", "programs:\t\\ \n  maze \\n\n", ListChange::kRefused,
         "programs:\t\\ \n  maze \\n\n"},
        {"a blank after an entry's backslash", "mode: one\nprograms:\t\\\n  maze \\n\\\t\n  deco \\n\n",
         ListChange::kRefused, "mode: one\nprograms:\t\\\n  maze \\n\\\t\n  deco \\n\n"},
        // XScreenSaver compares names without case, so these are the same resources.
        {"a list named with a capital", "Programs:\t\\\n  maze \\n\n", ListChange::kInserted,
         "Programs:\t\\\n" + kLine + "  maze \\n\n"},
        {"a choice named with a capital", "mode: one\nSelected: 1\nprograms:\t\\\n  maze \\n\\\n  deco \\n\n",
         ListChange::kInserted, "mode: one\nSelected: 2\nprograms:\t\\\n" + kLine + "  maze \\n\\\n  deco \\n\n"},
        {"of two lists the last, in another case", "programs:\t\\\n  maze \\n\nPROGRAMS:\t\\\n  deco \\n\n",
         ListChange::kInserted, "programs:\t\\\n  maze \\n\nPROGRAMS:\t\\\n" + kLine + "  deco \\n\n"},
        // Without a list the daemon runs its defaults' entry `selected:` names; with them
        // appended under pavo, that entry is one further on.
        {"a choice from the defaults' list", "mode: one\nselected: 2\n", ListChange::kAppended,
         "mode: one\nselected: 3\n" + kDefaultsWithPavo},
        {"a choice from the defaults' list, in another case", "mode: one\nSELECTED: 0", ListChange::kAppended,
         "mode: one\nSELECTED: 1\n" + kDefaultsWithPavo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ListEdit edit = AddPavoToList(c.file, true, kAppDefaults);
        EXPECT_EQ(edit.change, c.change);
        EXPECT_EQ(edit.text, c.after);
        EXPECT_EQ(ListHasPavo(edit.text), c.change != ListChange::kRefused);
        // Every run after the first changes nothing.
        const ListEdit again = AddPavoToList(edit.text, true, kAppDefaults);
        EXPECT_EQ(again.change, c.change == ListChange::kRefused ? ListChange::kRefused : ListChange::kNone);
        EXPECT_EQ(again.text, edit.text);
    }
}

TEST(XScreenSaverList, ARefusalNamesTheLineThatEndsTheListAndWhy) {
    EXPECT_EQ(AddPavoToList("# mine\nprograms:\t\\\n  maze \\n\\ \n", true, kAppDefaults).why,
              "line 3 has a blank after its backslash, so XScreenSaver ends its programs there; remove the "
              "blank and run this again");
    // A file saved with Windows' line ends: the blank is the carriage return, and says so.
    EXPECT_EQ(AddPavoToList("# mine\r\nprograms:\t\\\r\n  maze \\n\\\r\n  deco \\n\r\n", true, kAppDefaults).why,
              "line 2 ends in a carriage return after its backslash (the file has Windows line ends), so "
              "XScreenSaver ends its programs there; save it with plain line ends and run this again");
}

// A file of many lines without a colon (a pasted log, say) is read in one pass: the edit is the
// same one line at the top of its list, whatever comes before it.
TEST(XScreenSaverList, ReadsAFileOfManyLinesWithoutAColon) {
    std::string noise;
    for (int i = 0; i < 200000; ++i) noise += "no colon on this line at all\n";
    const std::string list = "programs:\t\\\n  maze \\n\n";
    const ListEdit edit = AddPavoToList(noise + list + noise, true, kAppDefaults);
    EXPECT_EQ(edit.change, ListChange::kInserted);
    EXPECT_EQ(edit.text, noise + "programs:\t\\\n" + kLine + "  maze \\n\n" + noise);
}

// Run as root on a user's file (`sudo -E pavo --add-to-xscreensaver`), the command leaves the
// file and its backup the user's, with their mode: a file of root's would keep the user's own
// XScreenSaver from saving its settings.
TEST(XScreenSaverFile, KeepsTheOwnerGroupAndModeOfTheUsersFile) {
    if (geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
    namespace fs = std::filesystem;
    const fs::path home = fs::temp_directory_path() / ("pavo-list-owner-" + std::to_string(getpid()));
    fs::create_directories(home);
    const uid_t user = 4321;
    const gid_t group = 4322;
    ASSERT_EQ(chown(home.c_str(), user, group), 0);
    const fs::path file = home / ".xscreensaver";
    std::ofstream(file) << "mode: one\nselected: 1\nprograms:\t\\\n  maze \\n\\\n  deco \\n\n";
    ASSERT_EQ(chown(file.c_str(), user, group), 0);
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);

    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", home.c_str(), 1);
    const auto expectOwned = [&](const fs::path& path, mode_t mode) {
        SCOPED_TRACE(path.string());
        struct stat info = {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, user);
        EXPECT_EQ(info.st_gid, group);
        EXPECT_EQ(info.st_mode & 07777, mode);
    };
    EXPECT_EQ(AddToXScreenSaverList(), 0);
    expectOwned(file, 0640);
    expectOwned(home / ".xscreensaver.bak", 0640);
    // Without a file, the one written is the home folder's owner's.
    fs::remove(file);
    if (fs::exists("/etc/X11/app-defaults/XScreenSaver")) {
        const mode_t mask = umask(022);
        EXPECT_EQ(AddToXScreenSaverList(), 0);
        umask(mask);
        expectOwned(file, 0644);
    }
    if (oldHome != nullptr) {
        setenv("HOME", savedHome.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
    fs::remove_all(home);
}

}  // namespace
