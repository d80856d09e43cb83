#pragma once
// What the harnesses share: the invariant check, two small helpers of the
// reference code, and a scratch folder for those that need files.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fuzzsupport {

// A broken invariant stops the run at once; libFuzzer keeps the input.
inline void require(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// ASCII letters folded to lower case, written here so that the searches
// under test are checked against code of their own.
inline std::string lower_ascii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The value of an upper-case hexadecimal digit, -1 for anything else.
inline int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A private folder for this process, removed when it exits. Under
// /dev/shm when there is one, so that file-heavy harnesses stay fast.
class ScratchDir {
public:
    ScratchDir()
    {
        std::error_code ec;
        std::filesystem::path base = "/dev/shm";
        if (!std::filesystem::is_directory(base, ec))
            base = std::filesystem::temp_directory_path(ec);
        std::string name = (base / "varnel-fuzz-XXXXXX").string();
        if (::mkdtemp(name.data()))
            m_path = name;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline const std::filesystem::path& scratch_dir()
{
    static const ScratchDir dir;
    require(!dir.path().empty());
    return dir.path();
}

}  // namespace fuzzsupport
