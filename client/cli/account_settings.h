#pragma once
// The account's competitors and alert rules for a run: what the options
// save (--competitors, --alert-move, --no-alerts) and what the history
// holds otherwise.

#include "client/cli/cli_options.h"

#include <functional>
#include <string>
#include <vector>

namespace cli {

struct AccountSettings {
    std::vector<std::string> competitors;  // to look for in this run
    std::string error;                     // a setting could not be saved or read
    // A damaged history met while reading them was moved aside: the notice.
    std::string notice;
};

AccountSettings apply_account_settings(const Options& options, const std::string& history_path,
                                       const std::string& site);

}  // namespace cli
