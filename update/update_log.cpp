/*
 * Turns package verdicts and install results into the short phrases that the updater's log lines
 * carry after a fixed prefix.
 */
#include "update/update_log.h"

namespace update {

const char* verdict_name(PackageVerdict verdict)
{
    switch (verdict) {
    case PackageVerdict::NotChecked: return "not checked";
    case PackageVerdict::Good: return "good";
    case PackageVerdict::BadSignature: return "bad signature";
    case PackageVerdict::OtherFile: return "another file than the statement names";
    case PackageVerdict::OlderRelease: return "an older release than the one installed";
    }
    // Reached only for a value that matches none of the listed enumerators, such as one cast from
    // an integer; the switch has no default, so each enumerator must be listed.
    return "unknown";
}

const char* install_result_name(InstallResult result)
{
    switch (result) {
    case InstallResult::Installed: return "installed";
    case InstallResult::NotDownloaded: return "not downloaded";
    case InstallResult::UnpackFailed: return "unpack failed";
    case InstallResult::NoTarget: return "no target";
    case InstallResult::StillRunning: return "a program being updated still runs";
    case InstallResult::CopyFailed: return "copy failed, everything restored";
    case InstallResult::RestoreFailed: return "copy failed, not everything restored";
    }
    // Same fallback as for verdicts: an unlisted result value still logs a readable word.
    return "unknown";
}

}  // namespace update
