// 1000 sequential GETs to varnel-sim through http_request (which keeps its
// connection from one request to the next), with the log off and on (a line
// per request), side by side with the same 1000
// through one curl process that reuses its connection, through a curl process
// per request, and through http_request with its idle connections closed
// before every request (a new connection each time). Prints the ratios at
// the end.
//
// The simulator is $VARNEL_SIM, or <build>/simulator/varnel-sim beside this
// program's own build folder.

#include "client/web/connection_pool.h"
#include "client/web/http.h"

#include "log_switch.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Declared here so that both posix_spawn and posix_spawnp pass this program's environment,
// VARNEL_SIM included, on to the child.
extern char** environ;

namespace {

// Each timed iteration makes this many requests, and SetItemsProcessed multiplies by it, so the
// items rate counts single GETs.
constexpr int requests_per_run = 1000;

// Owns the simulator child and its temporary folder; start must succeed before any benchmark runs,
// since each one reads url.
struct Simulator {
    pid_t pid = -1;
    std::filesystem::path dir;
    std::string url;  // the service site's status address: a one-byte reply

    // Without VARNEL_SIM the path goes two folders up from the running program, so /b/bench/x
    // gives /b/simulator/varnel-sim.
    bool start()
    {
        std::string sim;
        if (const char* env = std::getenv("VARNEL_SIM"))
            sim = env;
        else
            sim = (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
                   "simulator" / "varnel-sim")
                      .string();
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/varnel-bench-XXXXXX";
        if (!::mkdtemp(pattern))
            return false;
        dir = pattern;
        const std::string ready = (dir / "ready").string();
        std::vector<std::string> args{sim, "--ready-file", ready, "--quiet"};
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // posix_spawn does not search PATH, so sim must be a usable path as it stands.
        if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            std::fprintf(stderr, "cannot start %s\n", sim.c_str());
            return false;
        }
        // Waits at most 500 × 10 ms, five seconds; if the file never appears, nothing is read, url
        // stays empty and start fails.
        for (int i = 0; i < 500 && !std::filesystem::exists(ready); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(ready);
        // rfind at position 0 tests for a prefix, and substr(13) drops the thirteen characters of
        // "service_site="; a later such line overwrites an earlier one.
        for (std::string line; std::getline(in, line);)
            if (line.rfind("service_site=", 0) == 0)
                url = "http://" + line.substr(13) + "/client_status.php";
        return !url.empty();
    }

    // SIGTERM and then waitpid, so the child is stopped and reaped before its folder is removed.
    ~Simulator()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
};

// A global, so its destructor also runs when main returns 1 after a failed start and stops a child
// that did spawn.
Simulator simulator;

// posix_spawnp searches PATH, so "curl" needs no folder; gives -1 when spawning fails or the child
// ends by a signal.
int run(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_http_request(benchmark::State& state)
{
    // Made before the loop, so with log:1 one log session spans all three iterations.
    const LogSwitch log(state);
    for (auto _ : state) {
        for (int i = 0; i < requests_per_run; ++i) {
            web::HttpRequest request;
            request.url = simulator.url;
            if (web::http_request(request) != "1")
                state.SkipWithError("wrong reply");
        }
    }
    state.SetItemsProcessed(state.iterations() * requests_per_run);
}

void BM_http_request_new_connections(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < requests_per_run; ++i) {
            // Dropping the pool's idle connections first makes every request open a new one.
            web::ConnectionPool::instance().close_idle();
            web::HttpRequest request;
            request.url = simulator.url;
            if (web::http_request(request) != "1")
                state.SkipWithError("wrong reply");
        }
    }
    state.SetItemsProcessed(state.iterations() * requests_per_run);
}

void BM_curl_process_per_request(benchmark::State& state)
{
    for (auto _ : state) {
        for (int i = 0; i < requests_per_run; ++i)
            if (run({"curl", "-s", "-o", "/dev/null", simulator.url}) != 0)
                state.SkipWithError("curl failed");
    }
    state.SetItemsProcessed(state.iterations() * requests_per_run);
}

void BM_curl_one_process(benchmark::State& state)
{
    const std::string config = (simulator.dir / "urls.curlrc").string();
    {
        std::ofstream out(config);
        for (int i = 0; i < requests_per_run; ++i)
            out << "url = \"" << simulator.url << "\"\noutput = \"/dev/null\"\n";
    }
    for (auto _ : state)
        if (run({"curl", "-s", "-K", config}) != 0)
            state.SkipWithError("curl failed");
    state.SetItemsProcessed(state.iterations() * requests_per_run);
}

// Real time, since the work happens in the simulator and curl processes, which this process's CPU
// time would miss.
BENCHMARK(BM_http_request)
    ->Apply(log_off_and_on)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_http_request_new_connections)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_curl_process_per_request)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_curl_one_process)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Keeps the console output and remembers each benchmark's time per run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                ratios.add(run, run.GetAdjustedRealTime());
                if (run.run_name.args.empty())
                    times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
    }
    std::map<std::string, double> times;
    LogRatios ratios;
};

}  // namespace

int main(int argc, char** argv)
{
    // Flags are parsed before the simulator starts, and that start must succeed before any
    // benchmark reads its url.
    benchmark::Initialize(&argc, argv);
    if (!simulator.start()) {
        std::fprintf(stderr, "varnel-sim did not start (set VARNEL_SIM)\n");
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    std::printf("\n");
    reporter.ratios.print("BM_http_request", std::to_string(requests_per_run) + " GETs");
    // off is 0 when no log:0 run was recorded, and then no time is set for BM_http_request.
    if (const double off = reporter.ratios.fastest_off("BM_http_request"); off > 0)
        t["BM_http_request"] = off;
    // A ratio is printed only when both times exist: 4000 ms over 400 ms prints 10.00x.
    if (t.count("BM_http_request") && t.count("BM_curl_process_per_request"))
        std::printf("%d GETs: curl process per request / http_request = %.2fx\n", requests_per_run,
                    t.at("BM_curl_process_per_request") / t.at("BM_http_request"));
    if (t.count("BM_http_request") && t.count("BM_curl_one_process"))
        std::printf("%d GETs: curl one reusing process / http_request = %.2fx\n", requests_per_run,
                    t.at("BM_curl_one_process") / t.at("BM_http_request"));
    if (t.count("BM_http_request") && t.count("BM_http_request_new_connections"))
        std::printf("%d GETs: http_request with a new connection each / http_request = %.2fx\n",
                    requests_per_run,
                    t.at("BM_http_request_new_connections") / t.at("BM_http_request"));
    benchmark::Shutdown();
    return 0;
}
