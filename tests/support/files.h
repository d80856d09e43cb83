#pragma once
// Whole files in and out, for tests that prepare what a program reads or
// look at what it wrote.

#include <filesystem>
#include <string>
#include <string_view>

namespace testsupport {

// Every byte of the file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);
// Replaces the file's content; false when it cannot be written.
bool write_file(const std::filesystem::path& file, std::string_view data);

}  // namespace testsupport
