// xscreensaver_file.cpp - `pavo --add-to-xscreensaver` on the files: ~/.xscreensaver read, edited
// as xscreensaver_list.cpp says, and put back with its backup (xscreensaver_list.h).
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
#include <string>
#include <vector>

#include "host/xscreensaver_list.h"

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

// The folder a file is in.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Who a written file belongs to, and its permissions.
struct FileOwner {
    uid_t user;
    gid_t group;
    mode_t mode;
};

// Writes `text` to `path` through a fresh file in the same folder, renamed over it when whole,
// with the owner, group and mode of `owner`. Made by root (`sudo -E pavo ...`), a user's file
// would otherwise be root's, and the user's XScreenSaver could no longer save its settings in
// it. A user who is not root can give a file only to a group of its own: where the old file's
// group is another, the new one takes the user's, as an editor's would.
bool ReplaceAtomically(const std::string& path, const std::string& text, const FileOwner& owner, std::string& why) {
    const std::string folder = FolderOf(path);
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
    struct stat made = {};
    ok = ok && fstat(fd, &made) == 0;
    // Handing a file over clears its set-id bits, so the mode comes after the owner.
    if (ok && (made.st_uid != owner.user || made.st_gid != owner.group) && fchown(fd, owner.user, owner.group) != 0) {
        ok = geteuid() != 0 && errno == EPERM;
    }
    ok = ok && fchmod(fd, owner.mode) == 0 && fsync(fd) == 0;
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
    std::string defaults;
    const bool haveDefaults = ReadWhole(kAppDefaultsPath, defaults);
    const ListEdit edit = AddPavoToList(text, exists, defaults);
    switch (edit.change) {
        case ListChange::kNone:
            std::printf("pavo: pavo is in your XScreenSaver list already (%s); nothing changed\n", path.c_str());
            return 0;
        case ListChange::kRefused:
            return Failure(path + ": " + edit.why + "; nothing changed");
        case ListChange::kWritten:
        case ListChange::kAppended:
            if (!haveDefaults) {
                return Failure(std::string("cannot read XScreenSaver's default list ") + kAppDefaultsPath +
                               " (is XScreenSaver installed?); nothing changed");
            }
            break;
        default:
            break;
    }
    std::string why;
    if (!exists) {
        // A new file is the home folder's owner's, as one the user made would be.
        // Without a file there was no link to follow: it goes in the home folder itself.
        struct stat folder = {};
        if (stat(home.c_str(), &folder) != 0) return Failure("cannot look at " + home + ": " + std::strerror(errno));
        const auto mode = static_cast<mode_t>(0644 & ~GetUmask());
        const FileOwner owner =
            geteuid() == 0 ? FileOwner{folder.st_uid, folder.st_gid, mode} : FileOwner{geteuid(), getegid(), mode};
        if (!ReplaceAtomically(path, edit.text, owner, why)) return Failure(why);
        std::printf("pavo: wrote %s, XScreenSaver's default list with pavo first\n", path.c_str());
        return 0;
    }
    // The owner's write permission is the user's word that the file stays as it is, also for
    // root, who could write it anyway.
    if ((info.st_mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0) {
        return Failure(path + " is read-only; nothing changed");
    }
    const std::string backup = path + ".bak";
    const FileOwner owner{info.st_uid, info.st_gid, static_cast<mode_t>(info.st_mode & 07777)};
    if (!ReplaceAtomically(backup, text, owner, why)) return Failure(why);
    if (!ReplaceAtomically(path, edit.text, owner, why)) return Failure(why);
    const char* what = "added pavo first to the programs of";
    if (edit.change == ListChange::kEnabled) what = "enabled pavo in the programs of";
    if (edit.change == ListChange::kAppended) {
        what = "added XScreenSaver's default list with pavo first (it read no programs there) to";
    }
    std::printf("pavo: %s %s (the old file is %s)\n", what, path.c_str(), backup.c_str());
    return 0;
}
