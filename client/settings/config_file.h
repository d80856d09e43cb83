#pragma once
// config.ini in the run directory: read and written key by key like the
// platform profile-string functions. GB18030 (GBK-compatible) on disk,
// UTF-8 in and out. Every other byte of the file is kept as it was.

#include <string>

namespace settings {

class ConfigFile {
public:
    explicit ConfigFile(std::string run_dir);

    const std::string& path() const { return m_path; }  // run_dir + "/config.ini"

    // Empty when the file, section or key is absent.
    std::string read(const std::string& section, const std::string& key) const;
    // Creates file, section and key as needed. False when the write failed
    // (callers of the client ignore it, as the file's contract says).
    bool write(const std::string& section, const std::string& key, const std::string& value);
    // Deletes the file (never a folder in its place); failures ignored.
    void remove();

    // Whether the file can be used as a whole. A file that is there but
    // cannot be read or written is no file of another machine: it is kept
    // and its settings are not used (a run under another account may have
    // left it so).
    enum class Access { Absent, Usable, Unreadable, Unwritable };
    Access access() const;

private:
    std::string m_path;
};

}  // namespace settings
