#pragma once
// The progress line varnel-rank keeps on a terminal: which keyword of how
// many, the engines still being asked, the time so far and an estimate of
// the rest.

#include "client/ranking/engine_id.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace cli {

struct ProgressState {
    int keyword_number = 0;  // from 1; 0 before the first
    int keyword_count = 0;
    std::string keyword;
    std::vector<ranking::Engine> engines;  // still being asked
    int lookups_done = 0;
    int lookups_total = 0;
};

// "[2/6] 绿化工程 · 百度, 360 · 0:12 elapsed · about 0:30 left"; the
// estimate waits for the first look-up to finish.
std::string progress_line(const ProgressState& state, std::int64_t elapsed_ms);
// "0:07", "12:30", "1:02:03".
std::string duration_text(std::int64_t ms);

// Redraws the line in place (carriage return, erase to the end) when told
// of a step and once a second between steps; clears it when it ends.
class ProgressMeter {
public:
    explicit ProgressMeter(std::ostream& terminal);
    ~ProgressMeter();
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    void update(const ProgressState& state);
    // A line for the user while the progress line stands: the progress line
    // is cleared first and drawn again below it.
    void note(const std::string& line);
    void finish();

private:
    void draw();

    std::ostream& m_terminal;
    const std::chrono::steady_clock::time_point m_start;
    std::mutex m_mutex;
    ProgressState m_state;
    bool m_finished = false;
    std::condition_variable_any m_wake;
    std::jthread m_ticker;
};

}  // namespace cli
