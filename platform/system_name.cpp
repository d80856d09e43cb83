// The operating system as a log's first line names it.

#include "platform/log.h"

#include "platform/platform.h"

#include <sys/utsname.h>

namespace platform {

// Builds the name from the PRETTY_NAME line of /etc/os-release when there is one, then appends the
// kernel's name, release and machine from uname after a comma; "unknown system" only when both
// give nothing.
std::string system_description()
{
    std::string name;
    if (const auto release = read_file("/etc/os-release")) {
        const std::string key = "PRETTY_NAME=";
        std::size_t at = release->find("\n" + key);
        // Points `at` at the key itself: 0 when the file opens with it, one past the newline found
        // otherwise, npos when it is absent.
        at = release->starts_with(key) ? 0 : at == std::string::npos ? at : at + 1;
        if (at != std::string::npos) {
            // On a last line with no newline, find gives npos, the length comes out huge, and
            // substr takes the rest of the text.
            name = release->substr(at + key.size(), release->find('\n', at) - at - key.size());
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
                name = name.substr(1, name.size() - 2);
        }
    }
    utsname uts{};
    if (::uname(&uts) == 0)
        name += (name.empty() ? "" : ", ") + std::string(uts.sysname) + " " + uts.release + " " +
                uts.machine;
    return name.empty() ? "unknown system" : name;
}

}  // namespace platform
