/*
 * Reads files under the store's folder and parses them as lines, INI sections or tab-separated
 * tables. read refuses absolute paths and any ".." part. text turns a missing or refused file into
 * an empty string and a message on stderr, so ini and table then return empty results.
 */
#include "simulator/fixture_store.h"

#include "text/cut.h"
#include "text/utf8.h"

#include <fstream>
#include <iostream>
#include <sstream>

namespace sim {
namespace {

// A trailing CR is dropped so CRLF files parse like LF ones, and a UTF-8 BOM is stripped from the
// first line only.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    if (!lines.empty())
        lines.front() = std::string(text::without_utf8_bom(lines.front()));
    return lines;
}

}  // namespace

std::optional<std::string> FixtureStore::read(const std::string& relative) const
{
    const std::filesystem::path rel(relative);
    if (rel.is_absolute())
        return std::nullopt;
    for (const auto& part : rel)
        if (part == "..")
            return std::nullopt;
    std::ifstream in(m_dir / rel, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string FixtureStore::text(const std::string& relative) const
{
    if (auto bytes = read(relative))
        return *bytes;
    std::cerr << "varnel-sim: fixture missing: " << (m_dir / relative).string() << '\n';
    return {};
}

IniSection FixtureStore::ini(const std::string& relative, const std::string& section) const
{
    IniSection values;
    bool inside = false;
    for (const std::string& raw : lines_of(text(relative))) {
        const std::string line = text::trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // A header turns `inside` on only for the wanted section. Keys before any header or in
        // other sections are ignored, and a repeated key keeps its last value.
        if (line.front() == '[' && line.back() == ']') {
            inside = text::trim(line.substr(1, line.size() - 2)) == section;
            continue;
        }
        const auto eq = line.find('=');
        // Lines without "=" are skipped.
        if (inside && eq != std::string::npos)
            values[text::trim(line.substr(0, eq))] = text::trim(line.substr(eq + 1));
    }
    return values;
}

std::vector<std::vector<std::string>> FixtureStore::table(const std::string& relative) const
{
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : lines_of(text(relative))) {
        // "#" marks a comment only in the first column, and lines of only whitespace are skipped.
        if (text::trim(line).empty() || line[0] == '#')
            continue;
        std::vector<std::string> cells;
        std::size_t start = 0;
        // Every tab splits off a trimmed cell, so "a\t\tb" gives three cells with an empty middle
        // one.
        for (;;) {
            const auto tab = line.find('\t', start);
            cells.push_back(text::trim(line.substr(start, tab - start)));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

}  // namespace sim
