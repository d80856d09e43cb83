// varnel-sign: the publisher's side of signed updates.
//   varnel-sign keygen DIR        writes DIR/update-key.pub and DIR/update-key.secret (mode 0600)
//   varnel-sign sign SECRET FILE  writes FILE.sig, the signature of FILE
//   varnel-sign verify PUB FILE   checks FILE against FILE.sig
// Exit codes: 0 done (or signature good), 1 signature bad, 2 usage or file error.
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

namespace {

namespace fs = std::filesystem;

constexpr int kBad = 1;
constexpr int kError = 2;

int usage()
{
    std::cerr << "usage: varnel-sign keygen DIR\n"
                 "       varnel-sign sign SECRET FILE\n"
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
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > 65536)
            return std::nullopt;
    }
    return in.eof() ? std::optional<std::string>(text) : std::nullopt;
}

// Creates `file` with `mode`, refusing to replace anything already there.
bool write_new(const fs::path& file, const std::string& text, mode_t mode)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        std::cerr << "varnel-sign: " << file.string() << ": " << std::strerror(errno) << "\n";
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0 &&
              ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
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
    if (fs::exists(public_file, ec) || fs::exists(secret_file, ec)) {
        std::cerr << "varnel-sign: a key pair is already in " << dir.string() << "\n";
        return kError;
    }
    const auto pair = update::generate_key_pair();
    if (!pair)
        return kError;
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

int sign(const fs::path& secret_file, const fs::path& file)
{
    const auto text = read_small(secret_file);
    const auto key = text ? update::parse_secret_key(*text) : std::nullopt;
    if (!key) {
        std::cerr << "varnel-sign: " << secret_file.string() << " holds no secret key\n";
        return kError;
    }
    const auto signature = update::sign_file(file, *key);
    if (!signature) {
        std::cerr << "varnel-sign: cannot read " << file.string() << "\n";
        return kError;
    }
    const fs::path out = file.string() + std::string(update::kSignatureSuffix);
    if (!write_replacing(out, update::signature_text(*signature)))
        return kError;
    std::cout << "wrote " << out.string() << "\n";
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
    const auto signature = sig_bytes ? update::parse_signature(*sig_bytes) : std::nullopt;
    if (!signature) {
        std::cerr << "varnel-sign: " << sig_file.string() << " holds no signature\n";
        return kBad;
    }
    if (!update::verify_file(file, *signature, *key)) {
        std::cerr << "varnel-sign: BAD signature for " << file.string() << "\n";
        return kBad;
    }
    std::cout << "good signature for " << file.string() << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 3)
        return keygen(argv[2]);
    if (command == "sign" && argc == 4)
        return sign(argv[2], argv[3]);
    if (command == "verify" && argc == 4)
        return verify(argv[2], argv[3]);
    return usage();
}
