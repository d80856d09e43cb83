#pragma once
// The updater's command line: seven fields joined with "<#>", every space
// written as "<?>". The program path arrives as its own argument; the rest
// may have been split by a shell, so the arguments after it are joined back
// with nothing between them. Separators are ASCII, so a UTF-8 character is
// never cut by the byte search below. The client writes the line with
// encode_fields and asks read_task whether the updater would take it, so
// both programs follow the one rule.

#include "update/task/download_kind.h"
#include "update/task/update_task.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace update {

// Fields joined with "<#>", then every space written as "<?>".
std::string encode_fields(const std::vector<std::string>& fields);

std::string join_arguments(const std::vector<std::string>& arguments);

// Every "<?>" becomes one space.
std::string decode_spaces(std::string_view text);

// Splits at every "<#>". The text before each separator is a field even when
// empty; the rest after the last separator counts only when not empty.
std::vector<std::string> split_fields(std::string_view text);

// True when the address begins with exactly "http://" (case matters).
bool has_http_prefix(std::string_view address);

// What the updater makes of its arguments, in the order it checks them.
enum class TaskVerdict {
    NotSevenFields,       // ends at once, nothing shown
    NotHttp,              // ends at once once the captions are set
    RelativeInstallPath,  // likewise: a relative path would resolve against wherever it runs
    UnknownKind,          // says it supports only .zip and .exe, then ends
    Valid,
};

struct TaskReading {
    TaskVerdict verdict = TaskVerdict::NotSevenFields;
    std::optional<UpdateTask> task;    // set from NotHttp on
    std::optional<DownloadKind> kind;  // set when Valid
};

// Joins, decodes and splits the arguments that follow the program path,
// then judges the task.
TaskReading read_task(const std::vector<std::string>& arguments);

}  // namespace update
