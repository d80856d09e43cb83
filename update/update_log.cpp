#include "update/update_log.h"

namespace update {

std::string address_for_log(std::string_view address)
{
    address = address.substr(0, address.find_first_of("?#"));
    const std::size_t scheme = address.find("://");
    const std::size_t host = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t path = address.find('/', host);
    const std::size_t at = address.substr(0, path).rfind('@');
    if (at == std::string_view::npos || at < host)
        return std::string(address);
    return std::string(address.substr(0, host)) + std::string(address.substr(at + 1));
}

const char* verdict_name(PackageVerdict verdict)
{
    switch (verdict) {
    case PackageVerdict::NotChecked: return "not checked";
    case PackageVerdict::Good: return "good";
    case PackageVerdict::BadSignature: return "bad signature";
    case PackageVerdict::OtherFile: return "another file than the statement names";
    case PackageVerdict::OlderRelease: return "an older release than the one installed";
    }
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
    return "unknown";
}

}  // namespace update
