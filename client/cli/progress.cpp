/*
 * Draws a one-line progress display on a terminal stream. A background thread redraws it once a
 * second so the elapsed time keeps moving. update and note redraw it at once. Every draw holds
 * m_mutex. finish clears the line, stops the thread and switches note to plain lines.
 */
#include "client/cli/progress.h"

#include <cstdio>

namespace cli {

std::string duration_text(std::int64_t ms)
{
    // Milliseconds are cut down to whole seconds. 3,723,000 ms gives 3723 s, which is "1:02:03".
    // 750,000 ms gives "12:30".
    const std::int64_t seconds = ms / 1000;
    char text[32];
    if (seconds >= 3600)
        std::snprintf(
            text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
            static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

std::string progress_line(const ProgressState& state, std::int64_t elapsed_ms)
{
    std::string line = "[" + std::to_string(state.keyword_number) + "/" +
                       std::to_string(state.keyword_count) + "]";
    if (!state.keyword.empty())
        line += " " + state.keyword;
    for (std::size_t i = 0; i < state.engines.size(); ++i)
        line += (i == 0 ? " · " : ", ") + std::string(ranking::engine_caption(state.engines[i]));
    line += " · " + duration_text(elapsed_ms) + " elapsed";
    if (state.lookups_done > 0 && state.lookups_total > state.lookups_done) {
        // The time per finished look-up is assumed to stay the same. For example, 12,000 ms after
        // 2 of 7 look-ups, 12000 × 5 / 2 = 30000 ms, shown as "0:30".
        const std::int64_t left =
            elapsed_ms * (state.lookups_total - state.lookups_done) / state.lookups_done;
        line += " · about " + duration_text(left) + " left";
    }
    return line;
}

ProgressMeter::ProgressMeter(std::ostream& terminal)
    : m_terminal(terminal), m_start(std::chrono::steady_clock::now())
{
    m_ticker = std::jthread([this](std::stop_token stop) {
        std::unique_lock lock(m_mutex);
        while (!stop.stop_requested() && !m_finished) {
            // Returns when a second passes, when finish is noted, or when the thread is asked to
            // stop. Only the first case leads to a redraw.
            m_wake.wait_for(lock, stop, std::chrono::seconds(1), [this] { return m_finished; });
            if (m_finished || stop.stop_requested())
                break;
            draw();
        }
    });
}

ProgressMeter::~ProgressMeter()
{
    finish();
}

void ProgressMeter::update(const ProgressState& state)
{
    std::lock_guard lock(m_mutex);
    if (m_finished)
        return;
    m_state = state;
    draw();
}

void ProgressMeter::note(const std::string& line)
{
    std::lock_guard lock(m_mutex);
    if (m_finished) {
        m_terminal << line << "\n" << std::flush;
        return;
    }
    m_terminal << "\r\x1b[K" << line << "\n";
    draw();
}

void ProgressMeter::finish()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_finished)
            return;
        // Once set, update does nothing and note prints plain lines. A second finish, such as the
        // one in the destructor, returns here.
        m_finished = true;
        m_terminal << "\r\x1b[K" << std::flush;
    }
    m_wake.notify_all();
    // The lock is released first because the ticker needs it to see m_finished. Assigning an empty
    // jthread asks the old thread to stop and waits for it to end.
    m_ticker = {};
}

// Callers already hold m_mutex. "\r\x1b[K" returns to the start of the line and erases it before
// the line is written again.
void ProgressMeter::draw()
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - m_start)
                             .count();
    m_terminal << "\r\x1b[K" << progress_line(m_state, elapsed) << std::flush;
}

}  // namespace cli
