/*
 * Builds and reads the updater's command line. encode_fields writes it, and read_task runs the
 * arguments through join_arguments, decode_spaces and split_fields before judging the seven
 * fields, stopping at the first check that fails.
 */
#include "update/task/command_line.h"

namespace update {

namespace {

constexpr std::string_view kSeparator = "<#>";
constexpr std::string_view kSpaceMark = "<?>";

}  // namespace

std::string encode_fields(const std::vector<std::string>& fields)
{
    std::string encoded;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // Separators go only between fields: "a b" and "c" become a<?>b<#>c.
        if (i > 0)
            encoded += kSeparator;
        for (const char c : fields[i]) {
            if (c == ' ')
                encoded += kSpaceMark;
            else
                encoded += c;
        }
    }
    return encoded;
}

std::string join_arguments(const std::vector<std::string>& arguments)
{
    std::string joined;
    // Nothing is put between arguments, since every space of the line was encoded and pieces split
    // at spaces rejoin whole.
    for (const std::string& argument : arguments)
        joined += argument;
    return joined;
}

std::string decode_spaces(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(kSpaceMark); at != std::string_view::npos;
         at = text.find(kSpaceMark, from)) {
        out.append(text.substr(from, at - from));
        out.push_back(' ');
        // The search resumes after the mark, so two marks in a row give two spaces.
        from = at + kSpaceMark.size();
    }
    out.append(text.substr(from));
    return out;
}

std::vector<std::string> split_fields(std::string_view text)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t at = text.find(kSeparator); at != std::string_view::npos;
         at = text.find(kSeparator, from)) {
        fields.emplace_back(text.substr(from, at - from));
        from = at + kSeparator.size();
    }
    // a<#><#>b gives a, an empty field and b; a<#> gives just a; empty text gives no field.
    if (from < text.size())
        fields.emplace_back(text.substr(from));
    return fields;
}

bool has_http_prefix(std::string_view address)
{
    return address.starts_with("http://");
}

TaskReading read_task(const std::vector<std::string>& arguments)
{
    TaskReading reading;
    const std::vector<std::string> fields = split_fields(decode_spaces(join_arguments(arguments)));
    if (fields.size() != 7)
        return reading;
    reading.task =
        UpdateTask{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6]};
    const UpdateTask& task = *reading.task;
    if (!has_http_prefix(task.download_address)) {
        reading.verdict = TaskVerdict::NotHttp;
        return reading;
    }
    if (!task.install_path.starts_with('/')) {
        reading.verdict = TaskVerdict::RelativeInstallPath;
        return reading;
    }
    reading.kind = download_kind(task.download_address);
    // The kind is looked up only after both checks pass, and Valid means a kind was found.
    reading.verdict = reading.kind ? TaskVerdict::Valid : TaskVerdict::UnknownKind;
    return reading;
}

}  // namespace update
