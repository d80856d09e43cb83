/*
 * Builds .zip archives for tests through minizip and rewrites files in place by equal-length byte
 * substitution. write_zip opens one archive and adds each entry with its own compression,
 * attributes and flags. It fails if any entry step or the final close fails. patch_file reads the
 * whole file with read_file, replaces every match in memory, and writes the result back with
 * write_file.
 */
#include "update/support/zip_builder.h"

#include <minizip/zip.h>
#include <zlib.h>

namespace testsupport {

bool write_zip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(file.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        uLong made_by = 20;
        // A non-zero mode goes in the upper 16 bits of the external attributes, and made_by's high
        // byte then names Unix as the host, which is how the zip format carries Unix permissions.
        if (entry.unix_mode != 0) {
            info.external_fa = static_cast<uLong>(entry.unix_mode) << 16;
            made_by |= 3u << 8;
        } else if (entry.name.ends_with('/')) {
            info.external_fa = 0x10;
        }
        const int method = entry.stored ? 0 : Z_DEFLATED;
        const int level = entry.stored ? 0 : Z_DEFAULT_COMPRESSION;
        // Once ok is false the && chain short-circuits, so later entries are skipped, but zipClose
        // below still runs and the archive is closed either way.
        ok = ok &&
             zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0,
                                     nullptr, method, level, 0, -MAX_WBITS, DEF_MEM_LEVEL,
                                     Z_DEFAULT_STRATEGY, nullptr, 0, made_by,
                                     entry.utf8_flag ? 0x800 : 0, 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, entry.data.data(),
                                 static_cast<unsigned>(entry.data.size())) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

bool patch_file(const std::filesystem::path& file, const std::string& from, const std::string& to)
{
    // Requiring equal lengths keeps the file size unchanged; a mismatch or empty pattern returns
    // false without touching the file.
    if (from.size() != to.size() || from.empty())
        return false;
    std::string data = read_file(file);
    bool found = false;
    // The search resumes one byte past the last match, so overlapping occurrences are also
    // replaced.
    for (std::size_t at = data.find(from); at != std::string::npos; at = data.find(from, at + 1)) {
        data.replace(at, from.size(), to);
        found = true;
    }
    return found && write_file(file, data);
}

}  // namespace testsupport
