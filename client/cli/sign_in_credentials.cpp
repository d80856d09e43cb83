/*
 * Builds the sign-in credentials, either from a user name and a password file or from what the
 * client remembered in config.ini. A password file is read up to a size cap, and its permission
 * bits are checked. A leading byte-order mark is dropped, and only the first line is kept,
 * trimmed. Remembered credentials are used only when the deciphered 用户信息 entry passes written_here
 * for this machine's fingerprints and the client's remember option is on. Failures come back in
 * Credentials::error, never as exceptions; warnings never stop the run.
 */
#include "client/cli/sign_in_credentials.h"

#include "client/settings/config_file.h"
#include "text/cut.h"
#include "text/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

// A password is small; a file that goes on and on is not one.
constexpr std::size_t kMostPasswordBytes = 64 * 1024;

struct FileText {
    std::string bytes;
    std::string error;  // why it could not be read
    mode_t mode = 0;    // of a regular file; 0 for a pipe, a terminal, stdin
};

FileText read_all(int fd)
{
    FileText text;
    char buffer[4096];
    // Reading goes on while at most kMostPasswordBytes are held. Exactly 65536 bytes end in a read
    // of 0 and are accepted; a 65537th byte leaves the loop with the error.
    while (text.bytes.size() <= kMostPasswordBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read cut short by a signal is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            text.error = std::strerror(errno);
            return text;
        }
        if (n == 0)
            return text;
        text.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    text.error = "longer than a password can be";
    return text;
}

// "-" is the standard input; any other name is opened as it is, so that a
// pipe (<(...), /dev/stdin) serves as well as a file.
FileText read_password_file(const std::string& name)
{
    if (name == "-")
        return read_all(STDIN_FILENO);
    // O_CLOEXEC keeps the descriptor out of any child process.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {{}, std::strerror(errno), 0};
    struct stat info {};
    // info starts zeroed, so when fstat fails S_ISDIR is false and fstat's own errno is reported;
    // a directory is reported as EISDIR.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        ::close(fd);
        return {{}, std::strerror(S_ISDIR(info.st_mode) ? EISDIR : errno), 0};
    }
    FileText text = read_all(fd);
    ::close(fd);
    // Only a regular file keeps its mode, so a pipe or stdin never gets the permission warning.
    if (S_ISREG(info.st_mode))
        text.mode = info.st_mode;
    return text;
}

}  // namespace

Credentials credentials_from_file(const std::string& user, const std::string& password_file)
{
    Credentials credentials;
    const FileText file = read_password_file(password_file);
    const std::string shown = password_file == "-" ? "the standard input" : password_file;
    if (!file.error.empty()) {
        credentials.error = "cannot read the password file " + shown + ": " + file.error;
        return credentials;
    }
    // A mode of 0644 has the others-read bit and is warned about as "mode 0644"; 0600 is not.
    if (file.mode & (S_IRGRP | S_IROTH)) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(file.mode & 07777));
        credentials.warnings.push_back("warning: the password file " + shown +
                                       " can be read by other users (mode " + mode +
                                       "); chmod 600 keeps it yours");
    }
    // An editor's byte-order mark is no part of the password.
    const std::string_view content = text::without_utf8_bom(file.bytes);
    credentials.user = text::trim(user);
    // Text with no newline is taken whole, because find then returns npos.
    credentials.password = text::trim(content.substr(0, content.find('\n')));
    if (credentials.password.empty())
        credentials.error = "the password file " + shown + " holds no password";
    return credentials;
}

Credentials remembered_credentials(const std::string& run_dir,
                                   const settings::FingerprintSource& fingerprints)
{
    Credentials credentials;
    const settings::ConfigFile config(run_dir);
    const std::string stored = settings::decipher(config.read("用户信息", "LLL"));
    // An empty fingerprint source falls back to this machine's own fingerprints; a source can be
    // given in its place.
    const settings::MachineFingerprints here =
        fingerprints ? fingerprints() : settings::machine_fingerprints();
    if (!settings::written_here(stored, here)) {
        credentials.error = "no credentials remembered on this machine in " + config.path() +
                            " (sign in once with the client, or give --user and --password-file)";
        return credentials;
    }
    const settings::RestoredForm form = settings::restore_form(config);
    if (!form.remember) {
        credentials.error = "the client does not remember the password (记住密码 is off); give "
                            "--user and --password-file";
        return credentials;
    }
    credentials.user = text::trim(form.user_name);
    credentials.password = text::trim(form.password);
    // A user name without a password, or a password without a user name, is refused as well.
    if (credentials.user.empty() || credentials.password.empty())
        credentials.error = "config.ini holds no user name and password";
    return credentials;
}

}  // namespace cli
