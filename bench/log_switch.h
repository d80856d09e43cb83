#pragma once
// Logging on or off for one benchmark run, as its "log" argument says. On,
// the program's log is open in a temporary folder, as in the programs, and
// the lines lost meanwhile are reported (a lost line is a line not paid for).

#include "platform/log.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LogSwitch {
public:
    explicit LogSwitch(benchmark::State& state) : m_state(state)
    {
        if (state.range(0) == 0)
            return;
        char pattern[] = "/tmp/varnel-bench-log-XXXXXX";
        if (::mkdtemp(pattern))
            m_folder = pattern;
        m_lost = platform::log_lines_lost();
        m_session = std::make_unique<platform::LogSession>("bench", m_folder + "/log");
    }
    ~LogSwitch()
    {
        if (!m_session)
            return;
        m_session.reset();
        m_state.counters["lost"] = static_cast<double>(platform::log_lines_lost() - m_lost);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    LogSwitch(const LogSwitch&) = delete;
    LogSwitch& operator=(const LogSwitch&) = delete;

private:
    benchmark::State& m_state;
    std::string m_folder;
    std::uint64_t m_lost = 0;
    std::unique_ptr<platform::LogSession> m_session;
};

// Registers a benchmark with the log off and on, twice each and alternating,
// so that a busy moment of the machine hits both alike.
inline void log_off_and_on(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("log")->Arg(0)->Arg(1)->Arg(0)->Arg(1);
}

// The times of a benchmark's "log:0" and "log:1" runs (each repetition and
// each registration), and their ratio: of the fastest runs, which a busy
// machine disturbs least, and of the medians.
class LogRatios {
public:
    void add(const benchmark::BenchmarkReporter::Run& run, double time)
    {
        const std::string& args = run.run_name.args;
        if (run.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration || run.error_occurred ||
            (args != "log:0" && args != "log:1"))
            return;
        m_times[run.run_name.function_name][args == "log:1"].push_back(time);
    }
    void print(const std::string& function, const std::string& what) const
    {
        const auto found = m_times.find(function);
        if (found == m_times.end() || found->second[0].empty() || found->second[1].empty())
            return;
        std::vector<double> off = found->second[0];
        std::vector<double> on = found->second[1];
        std::sort(off.begin(), off.end());
        std::sort(on.begin(), on.end());
        std::printf("%s, log on / off: %.3fx fastest, %.3fx median (%zu and %zu runs)\n",
                    what.c_str(), on.front() / off.front(), on[on.size() / 2] / off[off.size() / 2],
                    on.size(), off.size());
    }
    // The fastest run with the log off.
    double fastest_off(const std::string& function) const
    {
        const auto found = m_times.find(function);
        return found == m_times.end() || found->second[0].empty()
                   ? 0
                   : *std::min_element(found->second[0].begin(), found->second[0].end());
    }

private:
    std::map<std::string, std::vector<double>[2]> m_times;
};
