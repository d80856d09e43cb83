/*
 * Fetches the service's download manifest and decides whether the client is current or must hand
 * over to the updater. check_for_update chains the pieces in order: the reply goes through
 * parse_manifest, the version through same_version, and for any other version the command line
 * from updater_fields and updater_launch is read back by the updater's own reader before the
 * outcome says to hand over.
 */
#include "client/account/update_check.h"

#include "client/account/json_members.h"
#include "client/web/http.h"
#include "text/fold.h"
#include "update/task/command_line.h"

namespace account {

VersionManifest parse_manifest(std::string_view reply)
{
    const JsonMembers members = JsonMembers::parse(reply);
    // Members that are missing come back empty, and check_for_update takes an empty version as a
    // failed check.
    return {members.text("version"), members.text("softurl")};
}

bool same_version(std::string_view published, std::string_view ours)
{
    // Only ASCII letters fold, so "1.2.0-RC" equals "1.2.0-rc"; every other byte must match
    // exactly.
    return text::to_upper_ascii(published) == text::to_upper_ascii(ours);
}

std::vector<std::string> updater_fields(const std::string& softurl, const std::string& run_dir)
{
    // The order is the updater's: softurl fills both the third and the fifth field, with the run
    // directory fourth between them.
    return {
        "自动更新", "如果自动更新失败，请点此至官网下载", softurl, run_dir, softurl, "自动更新完成",
        "假"};
}

UpdaterLaunch updater_launch(const std::string& run_dir, const std::string& softurl)
{
    return {run_dir + "/update", update::encode_fields(updater_fields(softurl, run_dir))};
}

bool updater_accepts(const std::string& run_dir, const std::string& softurl)
{
    // The argument is parsed exactly as the updater would parse it, so a task it would refuse is
    // caught here, before the client hands over.
    return update::read_task({updater_launch(run_dir, softurl).argument}).verdict ==
           update::TaskVerdict::Valid;
}

UpdateCheckResult check_for_update(const std::string& service_base, const std::string& run_dir,
                                   std::stop_token stop)
{
    UpdateCheckResult result;
    // With no base the address would be the bare path "/Download/", which
    // cannot be fetched: fail as for any unreachable manifest.
    if (service_base.empty())
        return result;
    web::HttpRequest request;
    request.url = service_base + "/Download/";
    request.method = "GET";
    request.stop = std::move(stop);
    result.manifest = parse_manifest(web::http_request_text(request));
    // The checks run in this order, so an unreadable manifest fails before any comparison, and
    // only a differing version reaches the updater test.
    if (result.manifest.version.empty())
        result.outcome = UpdateOutcome::Failed;
    else if (same_version(result.manifest.version))
        result.outcome = UpdateOutcome::UpToDate;
    else if (!updater_accepts(run_dir, result.manifest.softurl))
        result.outcome = UpdateOutcome::NoUsablePackage;
    else
        result.outcome = UpdateOutcome::UpdaterNeeded;
    return result;
}

}  // namespace account
