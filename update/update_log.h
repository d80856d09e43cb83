#pragma once
// What the updater writes to its log: its category and the names of its
// verdicts and results.

#include "update/installer.h"
#include "update/release_policy.h"

#include <string>
#include <string_view>

namespace update {

inline constexpr std::string_view kLogCategory = "varnel.update";

const char* verdict_name(PackageVerdict verdict);
const char* install_result_name(InstallResult result);

}  // namespace update
