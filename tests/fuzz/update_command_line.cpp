// The updater's command line and what it decides from the download address.
// - seven fields the client encodes come back unchanged, however a shell
//   split the argument, as long as no field holds a marker itself;
// - splitting and decoding any text keep their own rules;
// - the download kind follows the address's suffix, and the file it is
//   saved as carries our fixed name whatever the address.
//
// Input: seven fields (FuzzedDataProvider strings), then arguments
// separated by NUL bytes.

#include "fuzz/fuzz_support.h"
#include "update/task/command_line.h"
#include "update/task/download_kind.h"
#include "update/update_paths.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using fuzzsupport::lower_ascii;
using fuzzsupport::require;

// The order matches the order encode_fields takes, so the result compares directly with the fuzzed
// input vector.
std::vector<std::string> fields_of(const update::UpdateTask& task)
{
    return {task.window_title,      task.link_caption,     task.link_address,
            task.install_path,      task.download_address, task.completion_message,
            task.open_after_install};
}

// Equal when both readings are absent, or both are present with all seven fields equal.
bool same(const std::optional<update::UpdateTask>& a, const std::optional<update::UpdateTask>& b)
{
    return a.has_value() == b.has_value() && (!a || fields_of(*a) == fields_of(*b));
}

void check_round_trip(const std::vector<std::string>& fields, FuzzedDataProvider& input)
{
    const std::string encoded = update::encode_fields(fields);
    // A shell may have cut the one argument anywhere.
    std::vector<std::string> arguments;
    // Each piece is at least one byte and the pieces cover the whole string in order. Once the
    // provider runs dry, ConsumeIntegralInRange returns the lower bound, so the rest splits into
    // single bytes.
    for (std::size_t at = 0; at < encoded.size();) {
        const std::size_t length =
            input.ConsumeIntegralInRange<std::size_t>(1, encoded.size() - at);
        arguments.push_back(encoded.substr(at, length));
        at += length;
    }
    const auto task = update::read_task(arguments).task;
    require(same(task, update::read_task({encoded}).task));

    // A field holding a marker itself would split or decode differently, so exact recovery is
    // checked only without markers.
    bool markers = false;
    for (const std::string& field : fields)
        markers = markers || field.find("<#>") != std::string::npos ||
                  field.find("<?>") != std::string::npos;
    if (markers)
        return;
    // An empty last field must yield no task at all; any other input must come back field for
    // field.
    if (fields.back().empty())
        require(!task);
    else
        require(task && fields_of(*task) == fields);
}

void check_text_rules(const std::vector<std::string>& arguments)
{
    const std::string joined = update::join_arguments(arguments);
    const update::TaskReading reading = update::read_task(arguments);
    const auto& task = reading.task;
    require(same(task, update::read_task({joined}).task));
    require((reading.verdict == update::TaskVerdict::Valid) ==
            (task && task->download_address.starts_with("http://") &&
             task->install_path.starts_with('/') &&
             update::download_kind(task->download_address).has_value()));

    const std::string decoded = update::decode_spaces(joined);
    require(decoded.find("<?>") == std::string::npos);
    const std::vector<std::string> fields = update::split_fields(decoded);
    std::string back;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        require(fields[i].find("<#>") == std::string::npos);
        back += (i ? "<#>" : "") + fields[i];
    }
    require(back == decoded || back + "<#>" == decoded);
    // A task exists exactly when the decoded text splits into seven fields.
    require(task.has_value() == (fields.size() == 7));
}

void check_kind(const std::string& address)
{
    const std::string lower = lower_ascii(address);
    const auto kind = update::download_kind(address);
    // A case-blind ".zip" or ".exe" suffix fixes the kind; for example, "…/A.ZIP" gives Zip. The
    // reverse checks are looser: a kind only requires its suffix text somewhere in the address,
    // and with neither text present there must be no kind.
    if (lower.ends_with(".zip"))
        require(kind == update::DownloadKind::Zip);
    else if (lower.ends_with(".exe"))
        require(kind == update::DownloadKind::Exe);
    if (kind == update::DownloadKind::Zip)
        require(lower.find(".zip") != std::string::npos);
    else if (kind == update::DownloadKind::Exe)
        require(lower.find(".exe") != std::string::npos);
    else
        require(lower.find(".zip") == std::string::npos && lower.find(".exe") == std::string::npos);

    const update::UpdatePaths paths("/tmp/varnel-update");
    // Appending a kind's suffix always forces that kind, and the saved file name never depends on
    // the address.
    for (const auto k : {update::DownloadKind::Zip, update::DownloadKind::Exe}) {
        require(update::download_kind(address + update::kind_suffix(k)) == k);
        require(paths.download_file(k) == paths.temp_dir() / ("Temp" + update::kind_suffix(k)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    std::vector<std::string> fields;
    for (int i = 0; i < 7; ++i)
        fields.push_back(input.ConsumeRandomLengthString(256));
    check_round_trip(fields, input);

    const std::string rest = input.ConsumeRemainingBytesAsString();
    std::vector<std::string> arguments;
    // The <= bound yields one empty argument for empty input and a trailing empty argument after a
    // final NUL. For example, "a\0" gives "a" then "".
    for (std::size_t at = 0; at <= rest.size();) {
        const std::size_t nul = std::min(rest.find('\0', at), rest.size());
        arguments.push_back(rest.substr(at, nul - at));
        at = nul + 1;
    }
    check_text_rules(arguments);

    for (const std::string& field : fields)
        check_kind(field);
    if (const auto task = update::read_task(arguments).task)
        check_kind(task->download_address);
    return 0;
}
