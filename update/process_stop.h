#pragma once
// Stops the program being updated before its files are replaced.

#include <string>
#include <string_view>

namespace update {

// The last component of the install path without its extension (the text
// from its last dot on); empty when nothing is left.
std::string program_name_for(std::string_view install_path);

// Terminates (SIGTERM) the first running process whose executable name,
// without extension, equals program_name_for(install_path), ignoring ASCII
// case (so "Client" matches "client" and "client.exe") -- but only a process
// of this user whose executable, as /proc/PID/exe resolves it, is the install
// path or lies below it. A process whose executable cannot be read is never
// chosen, and neither is this one: a name alone (which a process can set for
// itself) never gets anything stopped. True when one was signalled.
bool stop_program_for(std::string_view install_path);

}  // namespace update
