#pragma once
// Logging on or off for one benchmark run, as its "log" argument says. On,
// the program's log is open in a temporary folder, as in the programs, and
// the lines lost meanwhile are reported (a lost line is a line not paid for).

#include "platform/log.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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
