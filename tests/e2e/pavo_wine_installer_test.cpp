// The Windows installer under Wine: a silent install, a run from where it installed, an install
// over it, and the silent uninstall.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/e2e/program_fixture.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// --- The installer --------------------------------------------------------------------------

// The NSIS installer that cpack makes of the Windows build: a silent install puts every file
// where it belongs and registers the uninstaller; pavo.exe runs from its installed place; an
// install over it keeps the user's setting; the silent uninstall takes all of it away again,
// the setting too, and pavo as the chosen screensaver, but not another one.
class PavoInstallerUnderWine : public UnderWine<ProgramFixture> {
protected:
    ProgramLaunch Launch() const override {
        return ProgramLaunch{{PAVO_WINE, "C:\\Program Files\\pavo\\pavo.exe"}, WineEnv(), {}, "pavo.exe"};
    }
    static fs::path Prefix() { return fs::path(std::getenv("WINEPREFIX")) / "drive_c"; }
    static int RegistryKeyStatus() {
        return RunCommand(
            {PAVO_WINE, "reg", "query", "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\pavo"},
            WineEnv());
    }
};

TEST_F(PavoInstallerUnderWine, InstallsRunsAndUninstallsSilently) {
    const fs::path out = fs::temp_directory_path() / ("pavo-installer-" + std::to_string(getpid()));
    fs::remove_all(out);
    ASSERT_EQ(RunCommand({"cpack", "--config", std::string(PAVO_WINDOWS_BUILD_DIR) + "/CPackConfig.cmake", "-G", "NSIS",
                          "-B", out.string()},
                         {}),
              0);
    const fs::path setup = out / "pavo-0.1.0-windows-x86_64-setup.exe";
    ASSERT_TRUE(fs::exists(setup)) << "cpack made no " << setup;

    const auto reg = [](const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {PAVO_WINE, "reg"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return RunForOutput(argv, WineEnv());
    };
    const std::string desktop = "HKCU\\Control Panel\\Desktop";
    const std::string settings = "HKCU\\Software\\pavo";
    const fs::path installed = Prefix() / "Program Files" / "pavo";
    const fs::path screensaver = Prefix() / "windows" / "system32" / "pavo.scr";
    const fs::path shortcut =
        Prefix() / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "pavo" / "pavo.lnk";
    const auto install = [&] {
        ASSERT_EQ(RunCommand({PAVO_WINE, setup.string(), "/S"}, WineEnv()), 0);
        RunCommand({"wineserver", "-w"}, WineEnv());
    };
    // The uninstaller runs a copy of itself and returns at once: wait for it to finish.
    const auto uninstall = [&] {
        ASSERT_EQ(RunCommand({PAVO_WINE, "C:\\Program Files\\pavo\\Uninstall.exe", "/S"}, WineEnv()), 0);
        for (int i = 0; i < 300 && (fs::exists(installed) || fs::exists(screensaver)); ++i)
            std::this_thread::sleep_for(100ms);
        // Its last steps (the user's setting) can come after the files are gone: a setting made
        // before they have would be taken away with the old one.
        for (int i = 0; i < 60 && RunCommand({PAVO_WINE, "reg", "query", settings}, WineEnv()) == 0; ++i)
            std::this_thread::sleep_for(250ms);
        RunCommand({"wineserver", "-w"}, WineEnv());
    };

    ASSERT_NO_FATAL_FAILURE(install());
    for (const char* file : {"pavo.exe", "pavo.scr", "pavo-frames.exe", "README.txt", "LICENSE.txt", "Uninstall.exe"}) {
        EXPECT_TRUE(fs::exists(installed / file)) << "not installed: " << file;
    }
    EXPECT_TRUE(fs::exists(screensaver)) << "pavo.scr is not where the screensaver settings look";
    EXPECT_TRUE(fs::exists(shortcut)) << "no Start-menu entry";
    EXPECT_EQ(RegistryKeyStatus(), 0) << "no uninstall key in the list of installed programs";

    // The installed program: full screen, a frame, Esc ends it with status 0. (Wine's desktop
    // process, started by the installer without a display, must go first.)
    ASSERT_TRUE(StartWine());
    ASSERT_NO_FATAL_FAILURE(StartAt(800, 600));
    std::this_thread::sleep_for(500ms);
    EXPECT_GT(FrameNow(), 1);
    Keys({"Escape"});
    EXPECT_EQ(ExitStatusWithin(5s), 0);
    EndWine();
    ASSERT_TRUE(StartWine());

    // The short form of the installed pavo.scr's path, as Wine makes it (PROGRA~1 on Windows).
    std::ofstream(Prefix() / "pavo-short-name.bat")
        << "@for %%I in (\"C:\\Program Files\\pavo\\pavo.scr\") do @echo %%~sI\r\n";
    std::string shortForm = RunForOutput({PAVO_WINE, "cmd", "/c", "C:\\pavo-short-name.bat"}, WineEnv());
    while (!shortForm.empty() && (shortForm.back() == '\n' || shortForm.back() == '\r')) shortForm.pop_back();
    fs::remove(Prefix() / "pavo-short-name.bat");
    ASSERT_NE(shortForm.find('~'), std::string::npos) << "no short form: '" << shortForm << "'";

    // The user's setting outlives an install over the old one, and the uninstall takes it away;
    // the chosen screensaver is cleared only when it is a pavo.scr the uninstaller removes.
    const struct {
        std::string chosen;
        const char* left;
    } choices[] = {
        {"C:\\windows\\system32\\pavo.scr", nullptr},
        {"C:\\WINDOWS\\SYSTEM32\\PAVO.SCR", nullptr},
        // The copy beside pavo.exe, as its own "Install" stores it, long and short.
        {"C:\\Program Files\\pavo\\pavo.scr", nullptr},
        {shortForm, nullptr},
        {"C:\\windows\\system32\\other.scr", "C:\\windows\\system32\\other.scr"},
    };
    for (const auto& choice : choices) {
        SCOPED_TRACE(choice.chosen);
        reg({"add", settings, "/v", "FrameInterval", "/t", "REG_DWORD", "/d", "40", "/f"});
        reg({"add", desktop, "/v", "SCRNSAVE.EXE", "/d", choice.chosen, "/f"});
        ASSERT_NO_FATAL_FAILURE(install());
        EXPECT_NE(reg({"query", settings, "/v", "FrameInterval"}).find("0x28"), std::string::npos)
            << "installing over the old one lost the setting";
        ASSERT_NO_FATAL_FAILURE(uninstall());
        EXPECT_FALSE(fs::exists(installed)) << "the uninstaller left " << installed;
        EXPECT_FALSE(fs::exists(screensaver)) << "the uninstaller left pavo.scr";
        EXPECT_FALSE(fs::exists(shortcut)) << "the uninstaller left the Start-menu entry";
        EXPECT_NE(RegistryKeyStatus(), 0) << "the uninstall key is still there";
        EXPECT_NE(RunCommand({PAVO_WINE, "reg", "query", settings}, WineEnv()), 0) << "the setting is still there";
        EXPECT_NE(RunCommand({PAVO_WINE, "reg", "query", "HKLM\\Software\\the pavo developers"}, WineEnv()), 0)
            << "the uninstaller left the developers' empty key";
        const std::string left = reg({"query", desktop, "/v", "SCRNSAVE.EXE"});
        if (choice.left == nullptr) {
            EXPECT_EQ(left.find("SCRNSAVE.EXE"), std::string::npos) << "pavo is still the chosen screensaver: " << left;
        } else {
            EXPECT_NE(left.find(choice.left), std::string::npos) << "another screensaver's choice was cleared";
        }
        if (choice.left != nullptr) reg({"delete", desktop, "/v", "SCRNSAVE.EXE", "/f"});
        ASSERT_NO_FATAL_FAILURE(install());
    }
    ASSERT_NO_FATAL_FAILURE(uninstall());
    fs::remove_all(out);
}

}  // namespace
