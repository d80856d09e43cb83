#pragma once
// What the updater writes to its log: its category and the names of its
// verdicts and results, and addresses as they may be logged.

#include "update/installer.h"
#include "update/release_policy.h"

#include <string>
#include <string_view>

namespace update {

inline constexpr std::string_view kLogCategory = "varnel.update";

// The address without what may carry a secret: user and password before
// the host, the query and the fragment.
std::string address_for_log(std::string_view address);

const char* verdict_name(PackageVerdict verdict);
const char* install_result_name(InstallResult result);

}  // namespace update
