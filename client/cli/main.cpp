// varnel-rank: the account's keyword ranks looked up without a window, for
// a timer to run every day. See `varnel-rank --help`.
#include "client/cli/cli_options.h"
#include "client/cli/exit_code.h"
#include "client/cli/locale_text.h"
#include "client/cli/rank_run.h"
#include "client/cli/stop_signals.h"
#include "platform/log.h"
#include "version/version.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

int main(int argc, char** argv)
{
    // Output that cannot be written is an error to report, not a reason to die.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string charset = cli::locale_charset();  // before any other thread
    std::stop_source stop;
    cli::StopSignals signals(stop);

    const cli::ParsedOptions parsed =
        cli::parse_options(std::vector<std::string>(argv + 1, argv + argc), charset);
    if (!parsed.error.empty()) {
        std::cerr << "varnel-rank: " << parsed.error << "\n\n" << cli::usage_text();
        return cli::status_of(cli::ExitCode::Refused);
    }
    if (parsed.options.help) {
        std::cout << cli::usage_text() << std::flush;
        return cli::status_of(std::cout ? cli::ExitCode::Done : cli::ExitCode::Incomplete);
    }
    if (parsed.options.version) {
        std::cout << "varnel-rank " << version::kNumber << '\n' << std::flush;
        return cli::status_of(std::cout ? cli::ExitCode::Done : cli::ExitCode::Incomplete);
    }
    platform::LogSession log("varnel-rank");
    if (parsed.options.verbose) {
        platform::set_log_filter([](platform::LogLevel, std::string_view) { return true; });
        platform::set_log_echo(true);
    }
    cli::RunStreams streams{std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1};
    return cli::run_rank_checks(parsed.options, streams, stop.get_token());
}
