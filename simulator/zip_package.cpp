/*
 * Builds the update package in memory. Every regular file below a folder is gathered and sorted,
 * then written with minizip into a temporary file, whose bytes are read back before the file is
 * removed.
 */
#include "simulator/zip_package.h"

#include <minizip/zip.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

namespace sim {
namespace {

// General purpose bit 11 of a ZIP entry marks its name as UTF-8.
constexpr uLong utf8_name_flag = 0x800;

// A file that cannot be opened reads as empty text.
std::string read_all(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

std::string zip_folder(const std::filesystem::path& folder, const std::string& top)
{
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // Iteration stops at the first error. Either an error or a folder with no regular files gives
    // empty bytes.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            files.push_back(it->path());
    if (ec || files.empty())
        return {};
    // Sorted so that entries come in the same order on every run.
    std::sort(files.begin(), files.end());

    // minizip writes to a file; a private temporary one is read back and removed.
    std::string temp = (std::filesystem::temp_directory_path() / "varnel-sim-XXXXXX").string();
    // mkstemp creates the file under a unique name, written back into temp. It is closed here and
    // reopened by minizip through its path.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return {};
    ::close(fd);
    zipFile zip = zipOpen64(temp.c_str(), APPEND_STATUS_CREATE);
    bool ok = zip != nullptr;
    for (const auto& path : files) {
        if (!ok)
            break;
        const std::string relative = std::filesystem::relative(path, folder).generic_string();
        const std::string name = top.empty() ? relative : top + "/" + relative;
        const std::string data = read_all(path);
        zip_fileinfo info{};
        // Every entry gets this fixed time rather than its file's own time.
        info.tmz_date = {0, 0, 9, 12, 4, 2024};  // 2024-05-12 09:00
        // Raw deflate at the best level, with the UTF-8 name flag set and no ZIP64 extensions.
        ok = zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, Z_BEST_COMPRESSION, 0, -MAX_WBITS, 8,
                                     Z_DEFAULT_STRATEGY, nullptr, 0, 0, utf8_name_flag,
                                     0) == ZIP_OK &&
             zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    // The archive is closed whenever it was opened, with this text as its comment, and a failed
    // close fails the whole package.
    if (zip && zipClose(zip, "Varnel update package") != ZIP_OK)
        ok = false;
    std::string bytes = ok ? read_all(temp) : std::string();
    // The temporary file is removed whether or not building worked.
    std::filesystem::remove(temp, ec);
    return bytes;
}

}  // namespace sim
