#pragma once
// A text one thread writes and another reads; a read sees a whole value.

#include <mutex>
#include <stop_token>
#include <string>

namespace ranking {

class SharedText {
public:
    std::string get() const;
    void set(std::string value);
    // Sets the value unless `stop` was requested, checked under the same
    // lock: a stopped writer's late value cannot land after the writer that
    // followed the stop has begun.
    void set_unless_stopped(std::string value, const std::stop_token& stop);

private:
    mutable std::mutex m_mutex;
    std::string m_value;
};

// The psid of the last 360 result page read: written by the search job,
// read by the results view when it opens a 360 page.
SharedText& so360_psid();

}  // namespace ranking
