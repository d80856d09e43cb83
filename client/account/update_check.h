#pragma once
// The update check: the published version against ours, and the command
// line that hands the update over to the updater.

#include "version/version.h"

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace account {

inline constexpr std::string_view kClientVersion = version::kText;
// The status line's version caption (透明标签_版本); a sign-in stores the
// version it ends with in config.ini.
inline constexpr std::string_view kVersionCaption = "主程序版本：" VARNEL_VERSION_TEXT;
static_assert(kVersionCaption.ends_with(kClientVersion));
inline constexpr std::string_view kUpdateFailedText = "检查自动更新失败，请检查网络";

struct VersionManifest {
    std::string version;  // string values; empty when missing or not JSON
    std::string softurl;
};
VersionManifest parse_manifest(std::string_view reply);

// Versions compared with ASCII letters folded to upper case.
bool same_version(std::string_view published, std::string_view ours = kClientVersion);

// The seven fields the updater reads, in its order.
std::vector<std::string> updater_fields(const std::string& softurl, const std::string& run_dir);

struct UpdaterLaunch {
    std::string program;   // run directory + "/update", unchanged
    std::string argument;  // the encoded fields, one argument
};
UpdaterLaunch updater_launch(const std::string& run_dir, const std::string& softurl);

// Whether the updater would take the task this address makes, by the
// updater's own rule (seven fields, "http://", an absolute run directory, a
// known kind). Handing over a task it refuses would end the client for
// nothing, at every start.
bool updater_accepts(const std::string& run_dir, const std::string& softurl);

enum class UpdateOutcome {
    Failed,  // no manifest, not JSON, no version: tell the user, go on
    UpToDate,
    UpdaterNeeded,   // any other version, newer or older, with a task the updater takes
    NoUsablePackage  // another version, but a task the updater would refuse: tell the user, go on
};
struct UpdateCheckResult {
    UpdateOutcome outcome = UpdateOutcome::Failed;
    VersionManifest manifest;
};
// Fetches service_base + "/Download/" and judges the version and, for
// another version, the task for an updater in `run_dir`. A stop request
// aborts the request at once.
UpdateCheckResult check_for_update(const std::string& service_base, const std::string& run_dir,
                                   std::stop_token stop = {});

}  // namespace account
