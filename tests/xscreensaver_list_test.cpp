// XScreenSaver's list: finding pavo in it, and adding it with one line and every other byte kept.
#include <gtest/gtest.h>

#include <string>

#include "host/xscreensaver_list.h"

namespace {

const std::string kLine = "\t\t\t\tpavo --root\t\t\t\t    \\n\\\n";

// A defaults file laid out as XScreenSaver's own.
const std::string kAppDefaults =
    "*mode:\t\t\trandom\n"
    "*programs:\t\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "\t\t\t\tattraction --root\t\t\t    \\n\n"
    "*pointerHysteresis: 10\n";

TEST(XScreenSaverList, FindsPavoInAnyEntryOfTheProgramsOnly) {
    const struct {
        const char* text;
        bool has;
    } cases[] = {
        {"programs: \\\n  maze -root \\n\\\n  pavo --root \\n\n", true},
        {"programs: \\\n- pavo -root \\n\n", true},                       // disabled, still listed
        {"programs: \\\n  GL: pavo --root \\n\n", true},                  // a visual before it
        {"programs: \\\n  \"Pavo\" /usr/libexec/xscreensaver/pavo --root \\n\n", true},
        {"*programs: pavo --root\n", true},                                // on the name's line
        {"programs: \\\n  pavonine --root \\n\\\n  apavo \\n\n", false},
        {"textProgram: pavo\nprograms: \\\n  maze -root \\n\n", false},    // another resource
        {"programs:\nmode: one\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ListHasPavo(c.text), c.has);
    }
}

TEST(XScreenSaverList, InsertsOneLineFirstAndKeepsEveryOtherByte) {
    const std::string head = "# XScreenSaver Preferences File\ntimeout:\t0:10:00\n";
    const std::string name = "programs:\t\t\t\t\t\t\t      \\\n";
    const std::string rest = "  maze -root \\n\\\n- GL: sproingies -root \\n\n";
    const std::string tail = "pointerHysteresis: 10\n";
    const std::string file = head + name + rest + tail;
    const std::string changed = InsertPavo(file, kAppDefaults);
    EXPECT_EQ(changed, head + name + kLine + rest + tail);
    EXPECT_TRUE(ListHasPavo(changed));
}

TEST(XScreenSaverList, AListOnTheNamesLineIsBrokenAfterTheColon) {
    const std::string file = "mode: one\nprograms: maze -root \\n\\\n  blitspin -root \\n\n";
    const std::string changed = InsertPavo(file, kAppDefaults);
    EXPECT_EQ(changed, "mode: one\nprograms:\t\\\n" + kLine + " maze -root \\n\\\n  blitspin -root \\n\n");
    EXPECT_TRUE(ListHasPavo(changed));
}

TEST(XScreenSaverList, AFileWithoutAListGetsTheDefaultOneWithPavoFirst) {
    const std::string withPavo = "programs:\t\t\t\t\t\t\t\t      \\\n" + kLine +
                                 "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                                 "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
                                 "\t\t\t\tattraction --root\t\t\t    \\n\n";
    EXPECT_EQ(InsertPavo("", kAppDefaults), withPavo);
    EXPECT_EQ(InsertPavo("mode: one", kAppDefaults), "mode: one\n" + withPavo);
    // Defaults without a list: pavo alone.
    EXPECT_TRUE(ListHasPavo(InsertPavo("", "*mode: random\n")));
}

}  // namespace
