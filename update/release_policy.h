#pragma once
// What an install folder accepts from a signed release statement: a package
// of the name its address ends in, and a release number not below the highest
// it has accepted. That number is kept in a small file in the install folder
// ("update-release", the number and a line break), written by the install
// transaction together with the files it puts in place.

#include "update/install_plan.h"
#include "update/release_statement.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace update {

inline constexpr std::string_view kReleaseFile = "update-release";

// Refused statements name why; Good also when nothing was to be checked.
enum class PackageVerdict {
    NotChecked,
    Good,
    BadSignature,  // no statement, not one, badly signed, or a piece that does not match
    OtherFile,     // another name than the address's last segment, or another size
    OlderRelease,  // below the highest release this install folder accepted
};

PackageVerdict judge_statement(const ReleaseStatement& statement, std::string_view address_name,
                               std::int64_t lowest_release);

// The folder the release number belongs to: the install path when it is a
// folder, else the folder it lies in.
std::filesystem::path install_folder(const std::string& install_path);

// The highest release accepted in `folder`: 0 without the file; nothing when
// the file is there but unreadable or malformed (then every statement is
// refused rather than trusting nothing).
std::optional<std::int64_t> accepted_release(const std::filesystem::path& folder);

std::string release_file_text(std::int64_t release);

// A file name an ".exe" download may take inside the install folder: never
// the trust anchor, the release number, or anything with a path in it.
bool exe_name_allowed(std::string_view name);

// Adds to `plan` the step that writes `source` (holding the release number)
// as the release file of `folder`, in place of any the package brings.
// False when the plan cannot take it.
bool add_release_step(InstallPlan& plan, const std::filesystem::path& source,
                      const std::filesystem::path& folder);

}  // namespace update
