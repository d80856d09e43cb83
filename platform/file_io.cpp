// Whole-file reads and atomic replacement.

#include "platform/platform.h"
#include "platform/write_all.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Loops because write may accept fewer bytes than asked. EINTR is retried; any other error, or a
// write of zero bytes, returns false with an unknown part already written.
bool write_all(int fd, std::string_view bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Gives nullopt for a missing file, a directory or other non-regular file, or a read error. An
// empty regular file gives an empty string.
std::optional<std::string> read_file(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    // st_size is only a capacity hint. The loop reads until end of file, so a file whose size
    // changes meanwhile is still read to its end.
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

namespace {

// The file a write to `path` lands in: links followed.
std::string write_target(const std::string& path)
{
    std::string target = path;
    // When realpath fails, as for a file that does not exist yet, the path is used as given.
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
    }
    return target;
}

// Whether `target` may be replaced; its mode (0600 for a new file) in `mode`.
bool replaceable(const std::string& target, mode_t& mode)
{
    mode = 0600;  // a new file is private to its owner
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        // A read-only file stays as it is, even for the superuser.
        if (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
            return false;
        mode = st.st_mode & 07777;
        return true;
    }
    // A missing file may be created. Any other stat failure, such as a search permission error on
    // a parent folder, refuses the replacement.
    return errno == ENOENT;
}

}  // namespace

bool can_replace_file(const std::string& path)
{
    const std::string target = write_target(path);
    mode_t mode = 0;
    if (!replaceable(target, mode))
        return false;
    const std::size_t slash = target.rfind('/');
    // Example: "/etc/app.conf" gives "/etc", "/app.conf" gives "/", and "app.conf" gives ".".
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    // Creating the temporary file and renaming it into the folder need both write and search
    // permission there.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool replace_file(const std::string& path, const std::string& bytes)
{
    const std::string target = write_target(path);
    mode_t mode = 0;
    if (!replaceable(target, mode))
        return false;
    std::string temp = target + ".XXXXXX";
    // The temporary file sits beside the target so the rename stays within one filesystem.
    // mkostemp replaces the six X's to make a new unique name.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kept mode is applied and the data is flushed with fsync before the rename, so the target
    // is swapped only for contents already on disk.
    bool ok = write_all(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // close runs even after an earlier failure, and a failing close also fails the replacement.
    ok = (::close(fd) == 0) && ok;
    // On any failure the temporary file is removed and the original target is left as it was.
    if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace platform
