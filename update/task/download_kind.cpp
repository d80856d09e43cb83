/*
 * Picks the download's kind from its address, preferring the ending over a match anywhere.
 */
#include "update/task/download_kind.h"

#include "text/fold.h"

namespace update {

std::optional<DownloadKind> download_kind(std::string_view address)
{
    const std::string lower = text::to_lower_ascii(address);
    if (lower.ends_with(".zip"))
        return DownloadKind::Zip;
    if (lower.ends_with(".exe"))
        return DownloadKind::Exe;
    // p.zip?x=1 ends in neither suffix but contains .zip, so it counts as Zip.
    if (lower.find(".zip") != std::string::npos)
        return DownloadKind::Zip;
    if (lower.find(".exe") != std::string::npos)
        return DownloadKind::Exe;
    return std::nullopt;
}

std::string kind_suffix(DownloadKind kind)
{
    return kind == DownloadKind::Zip ? ".zip" : ".exe";
}

}  // namespace update
