// varnel-sign: the publisher's side of signed updates.
//   varnel-sign keygen DIR        writes DIR/update-key.pub and DIR/update-key.secret (mode 0600)
//   varnel-sign sign --release N [--version V] SECRET FILE
//                                 writes FILE.sig: the release statement of FILE
//                                 (its name, size, release number N, version V,
//                                 the hashes of its pieces) and its signature
//   varnel-sign verify PUB FILE   checks FILE.sig and FILE against it, prints the statement
// Exit codes: 0 done (or statement and file good), 1 bad, 2 usage or file error.
#include "update/release_signing.h"
#include "update/signature.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kBad = 1;
constexpr int kError = 2;

int usage()
{
    std::cerr << "usage: varnel-sign keygen DIR\n"
                 "       varnel-sign sign --release N [--version V] SECRET FILE\n"
                 "       varnel-sign verify PUB FILE\n";
    return kError;
}

std::optional<std::string> read_small(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    // The loop condition also takes the final partial read: read fails at end of file, but gcount
    // still holds what arrived. More than 65,536 bytes is refused, the same limit as
    // kStatementFileMax.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > 65536)
            return std::nullopt;
    }
    // Only reaching end of file counts as success; a read error before that gives nothing.
    return in.eof() ? std::optional<std::string>(text) : std::nullopt;
}

// Creates `file` with `mode`, refusing to replace anything already there.
bool write_new(const fs::path& file, const std::string& text, mode_t mode)
{
    // O_EXCL makes open fail when anything, even a symbolic link, is already at the path.
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        std::cerr << "varnel-sign: " << file.string() << ": " << std::strerror(errno) << "\n";
        return false;
    }
    // fchmod sets the mode exactly, because open's mode is reduced by the umask. A short write
    // counts as failure.
    bool ok = ::fchmod(fd, mode) == 0 &&
              ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close is checked even after a failed write, and a failure of either removes the partly
    // written file.
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        std::cerr << "varnel-sign: cannot write " << file.string() << "\n";
        ::unlink(file.c_str());
    }
    return ok;
}

// Writes through a temporary file and a rename, so a reader never sees half a signature.
bool write_replacing(const fs::path& file, const std::string& text)
{
    const fs::path temp = file.string() + ".part";
    ::unlink(temp.c_str());
    if (!write_new(temp, text, 0644))
        return false;
    // rename replaces `file` in one step, since the temporary file lies in the same folder.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        std::cerr << "varnel-sign: " << file.string() << ": " << std::strerror(errno) << "\n";
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

int keygen(const fs::path& dir)
{
    const fs::path public_file = dir / update::kPublicKeyFile;
    const fs::path secret_file = dir / update::kSecretKeyFile;
    std::error_code ec;
    // Either file being present stops keygen, so an existing secret key is never overwritten and
    // half a pair is never completed.
    if (fs::exists(public_file, ec) || fs::exists(secret_file, ec)) {
        std::cerr << "varnel-sign: a key pair is already in " << dir.string() << "\n";
        return kError;
    }
    const auto pair = update::generate_key_pair();
    if (!pair)
        return kError;
    // The secret key is written first, with mode 0600. If the public key then fails, the secret is
    // removed, so a later keygen is not blocked by half a pair.
    if (!write_new(secret_file, update::secret_key_text(pair->secret_key), 0600))
        return kError;
    if (!write_new(public_file, update::public_key_text(pair->public_key), 0644)) {
        ::unlink(secret_file.c_str());
        return kError;
    }
    std::cout << "wrote " << public_file.string() << " (ship it beside the updater)\n"
              << "wrote " << secret_file.string() << " (keep it secret)\n";
    return 0;
}

// The release number: a positive decimal the publisher raises with every release.
std::optional<std::int64_t> release_number(const std::string& text)
{
    // Uses the statement parser's rule of 1 to 18 digits with no leading zero, so std::stoll
    // cannot overflow or throw here.
    if (text.empty() || text.size() > 18 || text.front() == '0' ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

int sign(const std::vector<std::string>& args)
{
    std::optional<std::string> release_text;
    std::optional<std::string> version;
    std::vector<std::string> files;
    // Options and file names may come in any order, and the last --release or --version wins. An
    // option with nothing after it is counted as a file name.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool option = args[i] == "--release" || args[i] == "--version";
        if (option && i + 1 < args.size()) {
            auto& value = args[i] == "--release" ? release_text : version;
            value = args[i + 1];
            ++i;
        } else
            files.push_back(args[i]);
    }
    if (files.size() != 2)
        return usage();
    if (!release_text) {
        std::cerr << "varnel-sign: refusing to sign without --release N: every release needs a "
                     "release number higher than the one before (updaters refuse lower ones)\n";
        return kError;
    }
    const auto release = release_number(*release_text);
    if (!release) {
        std::cerr << "varnel-sign: --release wants a positive whole number, not \"" << *release_text
                  << "\"\n";
        return kError;
    }
    const fs::path secret_file = files[0];
    const fs::path file = files[1];
    const auto text = read_small(secret_file);
    const auto key = text ? update::parse_secret_key(*text) : std::nullopt;
    if (!key) {
        std::cerr << "varnel-sign: " << secret_file.string() << " holds no secret key\n";
        return kError;
    }
    std::string error;
    // The statement names the package by FILE's last path segment, which updaters compare with the
    // download address.
    const auto statement = update::describe_package(file, file.filename().string(), *release,
                                                    version.value_or(*release_text), error);
    if (!statement) {
        std::cerr << "varnel-sign: " << error << "\n";
        return kError;
    }
    const std::string signed_file = update::sign_statement(*statement, *key);
    const fs::path out = file.string() + std::string(update::kSignatureSuffix);
    // An empty result from sign_statement means it could not sign; then nothing is written.
    if (signed_file.empty() || !write_replacing(out, signed_file))
        return kError;
    std::cout << "wrote " << out.string() << " (release " << statement->release << ", version "
              << statement->version << ")\n";
    return 0;
}

int verify(const fs::path& public_file, const fs::path& file)
{
    const auto text = read_small(public_file);
    const auto key = text ? update::parse_public_key(*text) : std::nullopt;
    if (!key) {
        std::cerr << "varnel-sign: " << public_file.string() << " holds no public key\n";
        return kError;
    }
    const fs::path sig_file = file.string() + std::string(update::kSignatureSuffix);
    const auto sig_bytes = read_small(sig_file);
    if (!sig_bytes) {
        std::cerr << "varnel-sign: cannot read " << sig_file.string() << "\n";
        // An unreadable .sig file counts as bad (1), while an unreadable public key is a file
        // error (2).
        return kBad;
    }
    const update::CheckedStatement checked = update::check_statement_file(*sig_bytes, *key);
    if (!checked.statement) {
        std::cerr << "varnel-sign: BAD statement " << sig_file.string() << ": " << checked.error
                  << "\n";
        return kBad;
    }
    const update::ReleaseStatement& statement = *checked.statement;
    // The statement is printed once its signature fits, before the package itself is compared with
    // it.
    std::cout << "file " << statement.file_name << "\n"
              << "size " << statement.size << "\n"
              << "release " << statement.release << "\n"
              << "version " << statement.version << "\n"
              << "pieces " << statement.pieces.size() << "\n";
    // first_mismatch gives -1 for a size difference or an unreadable file, otherwise a zero-based
    // piece index, which is shown counting from 1.
    if (const auto bad = update::first_mismatch(file, statement)) {
        if (*bad < 0)
            std::cerr << "varnel-sign: BAD: " << file.string() << " is not " << statement.size
                      << " bytes long\n";
        else
            std::cerr << "varnel-sign: BAD: piece " << *bad + 1 << " of " << file.string()
                      << " differs from the statement\n";
        return kBad;
    }
    // A name that differs from FILE's does not fail the check here; the comparison with the
    // download address happens on the updater's side.
    if (file.filename().string() != statement.file_name)
        std::cout << "note: the statement names \"" << statement.file_name
                  << "\"; updaters accept it only from an address ending in that name\n";
    std::cout << "good statement and package " << file.string() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    // keygen and verify need an exact argument count, while sign checks its own arguments.
    if (command == "keygen" && argc == 3)
        return keygen(argv[2]);
    if (command == "sign")
        return sign(std::vector<std::string>(argv + 2, argv + argc));
    if (command == "verify" && argc == 4)
        return verify(argv[2], argv[3]);
    return usage();
}
