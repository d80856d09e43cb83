#pragma once
// `varnel --help`: the usage, answered before any window or display is
// touched.

#include <string>

namespace shell {

// True when the command line asks for help (-h or --help before "--").
bool asks_for_help(int argc, const char* const* argv);
std::string usage_text();

}  // namespace shell
