#pragma once
// The command line of varnel-rank.

#include "client/ranking/engine_id.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

struct Options {
    std::string user;                   // --user; empty: the credentials remembered in config.ini
    std::string password_file;          // --password-file
    std::vector<std::string> keywords;  // --keyword, repeated; empty: all of the account's
    std::vector<ranking::Engine> engines = {ranking::Engine::Baidu, ranking::Engine::So360,
                                            ranking::Engine::Sogou};
    bool json = false;       // --json instead of the table
    std::string xlsx;        // --xlsx FILE: also the results workbook
    std::string run_dir;     // --run-dir; empty: the program's folder
    std::string config_dir;  // --config-dir; empty: $XDG_CONFIG_HOME/varnel
    bool help = false;
    bool version = false;
    bool verbose = false;  // --verbose: the log's lines on stderr too
    // --competitors SITE,SITE: saved as the account's list (empty: cleared);
    // not given: the saved list is used.
    std::optional<std::vector<std::string>> competitors;
    std::optional<int> alert_move;  // --alert-move N: saved in the alert rules
    bool no_alerts = false;         // --no-alerts: saved in the alert rules
};

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the arguments were good
};

// `args` without the program name. Options take their value as the next
// argument or after "=" (--engines=baidu,360). The texts of --user and
// --keyword are read in `charset` (the locale's) and kept as UTF-8; one
// that is not text of it is an error. Paths are file names and stay bytes.
ParsedOptions parse_options(const std::vector<std::string>& args,
                            std::string_view charset = "UTF-8");

std::string usage_text();

}  // namespace cli
