// Where things live: the per-user config and state folders, the private
// folders inside them, the executable's folder and the private temporary
// folder.

#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Takes HOME when it is set and non-empty, else the home folder in the password database for the
// real user id, else an empty string.
std::string home_dir()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return {};
}

}  // namespace

std::string user_config_dir()
{
    // Only an absolute value counts: XDG_CONFIG_HOME="cfg" or an empty one falls back to
    // "$HOME/.config/varnel".
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/varnel";
    return home_dir() + "/.config/varnel";
}

std::string user_state_dir()
{
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/varnel";
    return home_dir() + "/.local/state/varnel";
}

PrivateDir ensure_private_dir(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return {{}, "not an absolute path: " + path};
    // Missing parents are made one by one, each closed to others as the
    // XDG base directories are meant to be; existing ones are left as they are.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        // For "/a/b/c" the search finds the slashes at 2 and 4, so "/a" and then "/a/b" are made.
        // Starting at 1 means the root is never tried. A trailing slash, as in "/a/b/", makes
        // "/a/b" here as well.
        const std::string parent = path.substr(0, slash);
        if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST)
            return {{}, "cannot create " + parent + ": " + std::strerror(errno)};
    }
    // EEXIST is also returned for a file or link of that name, so the lstat checks below decide
    // whether the path is usable.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return {{}, "cannot create " + path + ": " + std::strerror(errno)};
    struct stat st {};
    // lstat, not stat, so a symbolic link at the path is judged as itself and refused rather than
    // followed.
    if (::lstat(path.c_str(), &st) != 0)
        return {{}, "cannot read " + path + ": " + std::strerror(errno)};
    if (S_ISLNK(st.st_mode))
        return {{}, path + " is a symbolic link"};
    if (!S_ISDIR(st.st_mode))
        return {{}, path + " is not a folder"};
    if (st.st_uid != ::getuid())
        return {{}, path + " belongs to another user"};
    // chmod runs only when a group or other bit is set. It keeps the owner and special bits, so
    // 0755 becomes 0700 and 0750 becomes 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), st.st_mode & 07700) != 0)
        return {{}, "cannot close " + path + " to others: " + std::strerror(errno)};
    return {path, {}};
}

PrivateDir private_state_dir(const std::string& sub)
{
    if (sub.empty())
        return ensure_private_dir(user_state_dir());
    // The state folder must pass every check before anything is made inside it. A failure then
    // names that folder rather than the sub folder.
    if (PrivateDir base = ensure_private_dir(user_state_dir()); !base)
        return base;
    return ensure_private_dir(user_state_dir() + "/" + sub);
}

PrivateDir private_runtime_dir()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        struct stat st {};
        // $XDG_RUNTIME_DIR is only tested, never changed. Unless it is a real folder owned by this
        // user with no group or other bits, sockets go to the state folder's "run" instead.
        const bool usable = ::lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) &&
                            st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
        if (usable)
            return ensure_private_dir(std::string(runtime) + "/varnel");
    }
    return private_state_dir("run");
}

std::string executable_dir()
{
    char buffer[PATH_MAX];
    // readlink adds no terminating NUL, so one byte is left spare. A result of 0 or -1 gives an
    // empty answer.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // An executable at "/prog" yields "/" rather than an empty string.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

}  // namespace platform
