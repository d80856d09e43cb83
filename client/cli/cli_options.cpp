/*
 * Turns the program's arguments into Options, stopping at the first bad one and returning its
 * error. Each argument is either a flag, --competitors (whose value may be empty), or one of a
 * fixed set of options that need a value. A value comes after "=" or as the next argument. Engine
 * and competitor lists are parsed by their own helpers. Last come the rules that link options to
 * each other: --user and --password-file only work as a pair.
 */
#include "client/cli/cli_options.h"

#include "client/cli/locale_text.h"
#include "client/ranking/history/competitor_list.h"
#include "client/ranking/rank_text.h"
#include "text/cut.h"
#include "text/fold.h"

#include <algorithm>
#include <set>

namespace cli {

namespace {

// "baidu,360,sogou": each engine once, in the order Baidu, 360, Sogou.
bool parse_engines(const std::string& text, std::vector<ranking::Engine>* engines,
                   std::string* error)
{
    // A set, so that repeats count once: "sogou,baidu,baidu" gives Baidu, Sogou.
    std::set<ranking::Engine> chosen;
    for (const std::string& piece : text::split(text, ",")) {
        const std::string key = text::to_lower_ascii(text::trim(piece));
        // Empty pieces are skipped, so "baidu,,360" is accepted.
        if (key.empty())
            continue;
        const std::optional<ranking::Engine> engine = ranking::engine_from_key(key);
        if (!engine) {
            *error = "unknown engine \"" + piece + "\" (baidu, 360, sogou)";
            return false;
        }
        chosen.insert(*engine);
    }
    // "," or " , " names no engine and is refused.
    if (chosen.empty()) {
        *error = "--engines needs at least one of baidu, 360, sogou";
        return false;
    }
    // The result follows the order of kEngines, not the order the engines were typed.
    engines->clear();
    for (const ranking::Engine engine : ranking::kEngines)
        if (chosen.count(engine))
            engines->push_back(engine);
    return true;
}

// "a.cn, b.cn": each site once, in the order given; "" clears the list.
bool parse_competitors(const std::string& text, std::vector<std::string>* sites, std::string* error)
{
    *sites = history::tidy_competitors(text::split(text, ","));
    // The limit is checked after the list is tidied, so it counts the sites that are kept, not the
    // pieces typed.
    if (sites->size() > history::kMaxCompetitors) {
        *error =
            "--competitors takes at most " + std::to_string(history::kMaxCompetitors) + " sites";
        return false;
    }
    return true;
}

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& args, std::string_view charset)
{
    ParsedOptions parsed;
    Options& o = parsed.options;
    // `fail` returns the options parsed so far along with the error. Every early return goes
    // through it.
    auto fail = [&parsed](std::string error) {
        parsed.error = std::move(error);
        return parsed;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool has_value = false;
        // Only arguments starting with "--" are split at the first "=". Everything after that "="
        // is the value, even when it is empty or holds another "=".
        if (name.rfind("--", 0) == 0) {
            const std::size_t equals = name.find('=');
            if (equals != std::string::npos) {
                value = name.substr(equals + 1);
                name = name.substr(0, equals);
                has_value = true;
            }
        }
        // Only --help and -h are taken whether or not they carry a value.
        if (name == "--help" || name == "-h") {
            o.help = true;
            continue;
        }
        // The other flags given with "=value" fail every test and end as an unknown argument, e.g.
        // "--json=1".
        if (name == "--version" && !has_value) {
            o.version = true;
            continue;
        }
        if (name == "--verbose" && !has_value) {
            o.verbose = true;
            continue;
        }
        if (name == "--json" && !has_value) {
            o.json = true;
            continue;
        }
        if (name == "--no-alerts" && !has_value) {
            o.no_alerts = true;
            continue;
        }
        // This is handled before the general rule that a value must not be blank, because
        // "--competitors=" or an empty next argument clears the list.
        if (name == "--competitors") {
            // An empty value is meaningful here: it clears the list.
            if (!has_value && i + 1 >= args.size())
                return fail(name + " needs a value");
            std::string error;
            o.competitors.emplace();
            // `o.competitors` is set to an empty list first. That way "given but empty" is told
            // apart from "not given".
            if (!parse_competitors(has_value ? value : args[++i], &*o.competitors, &error))
                return fail(error);
            continue;
        }
        static const std::set<std::string> with_value = {
            "--user", "--password-file", "--keyword",    "--engines",
            "--xlsx", "--run-dir",       "--config-dir", "--alert-move"};
        // Anything else, including text that doesn't start with "--", is refused.
        if (!with_value.count(name))
            return fail("unknown argument \"" + args[i] + "\"");
        if (!has_value) {
            if (i + 1 >= args.size())
                return fail(name + " needs a value");
            value = args[++i];
        }
        // "--keyword=" or a value of only spaces is refused, both after "=" and as the next
        // argument.
        if (text::trim(value).empty())
            return fail(name + " needs a value");
        // What is sent and recorded is UTF-8, whatever the terminal typed.
        if (name == "--user" || name == "--keyword") {
            const std::optional<std::string> utf8 = locale_to_utf8(value, charset);
            if (!utf8)
                return fail("the value of " + name + " is not " + std::string(charset) +
                            " text (the locale's charset)");
            value = *utf8;
        }
        if (name == "--user") {
            o.user = text::trim(value);
        } else if (name == "--password-file") {
            o.password_file = value;
        } else if (name == "--keyword") {
            // Keywords compare as exact bytes after conversion. A repeat is dropped and the first
            // order is kept.
            if (std::find(o.keywords.begin(), o.keywords.end(), value) == o.keywords.end())
                o.keywords.push_back(value);
        } else if (name == "--engines") {
            std::string error;
            if (!parse_engines(value, &o.engines, &error))
                return fail(error);
        } else if (name == "--xlsx") {
            o.xlsx = value;
        } else if (name == "--run-dir") {
            o.run_dir = value;
        } else if (name == "--config-dir") {
            o.config_dir = value;
        } else if (name == "--alert-move") {
            // The text must be exactly the number's decimal form. "05", "+5" and "5x" fail this
            // comparison whatever leading_integer returns. " 5 " passes, because it is trimmed
            // first.
            const int places = ranking::leading_integer(value);
            if (places < 1 || places > 99 || std::to_string(places) != text::trim(value))
                return fail("--alert-move needs a number of places from 1 to 99");
            o.alert_move = places;
        }
    }
    // With --help, the checks on option pairs are skipped, so help is shown even if the rest is
    // incomplete.
    if (o.help)
        return parsed;
    if (!o.user.empty() && o.password_file.empty())
        return fail("--user needs --password-file");
    if (o.user.empty() && !o.password_file.empty())
        return fail("--password-file needs --user");
    return parsed;
}

std::string usage_text()
{
    // The exit statuses listed here match the values of ExitCode.
    return R"(Usage: varnel-rank [options]

Signs in to the Varnel service as the client does, looks up where the
account's keywords rank and records every look-up in the rank history the
client's 排名走势 shows.

  --user NAME --password-file FILE
                      sign in with these (the file holds the password);
                      without them: the credentials the client remembered
                      in config.ini on this machine (记住密码 ticked)
  --keyword K         look up K (repeat for more); default: all of the
                      account's keywords
  --engines LIST      baidu,360,sogou (default: all three)
  --json              print the results as JSON instead of a table
  --xlsx FILE         also write the results workbook the client exports (a
                      text longer than a cell holds is cut, ending in …)
  --run-dir DIR       the client's folder (config.ini, endpoints.ini);
                      default: this program's folder
  --config-dir DIR    the per-user folder (history.sqlite);
                      default: $XDG_CONFIG_HOME/varnel
  --competitors LIST  up to 10 competitor sites (http://www.a.cn,...),
                      saved for the account and looked for on the same
                      result pages; "" clears them; without it the saved
                      ones are used
  --alert-move N      alert when a keyword moves by N places or more within
                      the top 100 (default 5); saved, and turns alerts on
  --no-alerts         no alerts for the account from now on (saved)
  -h, --help          this text
  --verbose           copy the log's lines (debug ones too) to stderr
  --version           print the version and exit

After the look-ups, the alerts they raised (top 10 entered or left, a move
of N places, out of the top 100, two failures in a row, a competitor ahead)
go to the desktop as one notification, or to stderr without a session bus.
Progress goes to stderr when it is a terminal. The log of every run is in
$XDG_STATE_HOME/varnel/log (default ~/.local/state/varnel/log). SIGINT, SIGTERM or SIGHUP
stop the run; what finished is recorded and printed.

Exit status:
  0  every look-up answered and saved
  1  some look-ups failed, or some results could not be saved (in the rank
     history, the workbook or the output); keywords whose saving failed are
     tried once more at the end
  2  bad arguments, or the sign-in was refused
  3  stopped by a signal
  4  the service or the network could not be reached (try again later)
)";
}

}  // namespace cli
