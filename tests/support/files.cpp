/*
 * Reads a whole file into a string and replaces a file's content, both in binary mode so bytes
 * pass unchanged. write_file reports failure through the stream's state after the write.
 */
#include "support/files.h"

#include <fstream>
#include <iterator>

namespace testsupport {

std::string read_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const std::filesystem::path& file, std::string_view data)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

}  // namespace testsupport
