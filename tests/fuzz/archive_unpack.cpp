// The updater's unpacking and zip install on arbitrary archive bytes:
// nothing is ever created outside the unpack folder, no link is ever made,
// an archive refused for its names writes nothing at all, and a refused
// archive installs nothing and leaves nothing once the run cleans up.
//
// Input: the bytes of Temp.zip.

#include "fuzz/fuzz_support.h"
#include "update/archive_unpacker.h"
#include "update/installer.h"
#include "update/update_paths.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using fuzzsupport::require;

// Small enough that no input can fill the disk, large enough for several entries.
const update::UnpackLimits kLimits{std::uint64_t{1} << 20, 256};
constexpr const char* kKeptText = "installed before";

void put_file(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(out.good());
}

std::string file_text(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool inside(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

// Every path below `box` is one `allowed` accepts, and none is a link.
template <typename Allowed>
void check_tree(const fs::path& box, Allowed allowed)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(box, ec), end; !ec && it != end; it.increment(ec)) {
        require(!it->is_symlink());
        require(allowed(it->path()));
    }
    require(!ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path box = fuzzsupport::scratch_dir() / "box";
    const fs::path temp = box / "tmp";
    const fs::path app = box / "app";
    std::error_code ec;
    fs::remove_all(box, ec);
    require(fs::create_directories(temp, ec) && fs::create_directories(app, ec));
    put_file(app / "kept.txt", kKeptText);

    const update::UpdatePaths paths(temp);
    const fs::path zip = paths.download_file(update::DownloadKind::Zip);
    const fs::path unpack = paths.unpack_dir();
    put_file(zip, std::string(reinterpret_cast<const char*>(data), size));

    // Unpacking alone writes below the unpack folder and nowhere else.
    const update::UnpackResult unpacked = update::unpack_archive(zip, unpack, kLimits);
    check_tree(box, [&](const fs::path& p) {
        return p == temp || p == zip || p == unpack || inside(p, unpack) || p == app ||
               p == app / "kept.txt";
    });
    if (unpacked.error == update::UnpackError::BadName ||
        unpacked.error == update::UnpackError::UnsafePath ||
        unpacked.error == update::UnpackError::UnsupportedEntry)
        require(!fs::exists(unpack));
    fs::remove_all(unpack, ec);

    // The install: the whole tree into the install folder, or nothing.
    const update::InstallResult installed =
        update::install_zip(paths, (app / "varnel").string(), kLimits);
    check_tree(box, [&](const fs::path& p) {
        return p == temp || p == zip || p == unpack || inside(p, unpack) || p == app ||
               inside(p, app);
    });
    require(file_text(app / "kept.txt") == kKeptText || unpacked.ok());
    if (installed == update::InstallResult::Installed) {
        require(unpacked.ok() && !fs::exists(zip) && !fs::exists(unpack));
    } else {
        require(!unpacked.ok());
        require(std::distance(fs::directory_iterator(app), fs::directory_iterator()) == 1);
    }

    // What the run does at its end leaves nothing behind.
    update::clean_up(paths, update::DownloadKind::Zip);
    require(fs::is_empty(temp, ec) && !ec);
    return 0;
}
