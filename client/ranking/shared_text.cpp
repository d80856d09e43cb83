/*
 * Guards one string with a mutex, and get hands back a copy.
 */
#include "client/ranking/shared_text.h"

namespace ranking {

std::string SharedText::get() const
{
    std::lock_guard lock(m_mutex);
    return m_value;
}

void SharedText::set(std::string value)
{
    std::lock_guard lock(m_mutex);
    m_value = std::move(value);
}

void SharedText::set_unless_stopped(std::string value, const std::stop_token& stop)
{
    std::lock_guard lock(m_mutex);
    if (!stop.stop_requested())
        m_value = std::move(value);
}

SharedText& so360_psid()
{
    // This function-local static is built on first use, and C++ makes that first construction
    // thread-safe.
    static SharedText value;
    return value;
}

}  // namespace ranking
