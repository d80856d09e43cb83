#pragma once
// One varnel-rank run: sign in as the client does, look up the keywords on
// the chosen engines through the client's search job, record every look-up
// in the rank history, and give the results out.

#include "client/cli/cli_options.h"
#include "client/cli/exit_code.h"

#include <ostream>
#include <stop_token>

namespace cli {

struct RunStreams {
    std::ostream& out;      // the table or the JSON
    std::ostream& err;      // notes, errors
    bool progress = false;  // keep a progress line on `err` (a terminal)
};

// How the run ended, as the usage text tells it. A stop request ends the
// sign-in or the look-ups; what finished is still recorded and given out.
ExitCode rank_checks(const Options& options, RunStreams& streams, std::stop_token stop);
// The same as the program's exit status.
int run_rank_checks(const Options& options, RunStreams& streams, std::stop_token stop);

}  // namespace cli
