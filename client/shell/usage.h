#pragma once
// `varnel --help`: the usage, answered before any window or display is
// touched.

#include <string>

namespace shell {

// True when the command line asks for help (-h or --help before "--").
bool asks_for_help(int argc, const char* const* argv);
std::string usage_text();
// True when it asks for the version (--version before "--").
bool asks_for_version(int argc, const char* const* argv);
// "varnel <major.minor.patch>" and a newline.
std::string version_text();

}  // namespace shell
