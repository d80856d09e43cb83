#include "simulator/engine_latency.h"

#include "simulator/role_context.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace sim {

void wait_engine_latency(const RoleContext& ctx)
{
    const auto latency = ctx.scenario("engine_latency");
    if (!latency)
        return;
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(param_size(*latency, "ms", 150));
    const auto& running = ctx.world().running();
    // Short steps near the end: the wait is exact, and a stop still ends it soon.
    for (auto now = Clock::now(); running.load() && now < until; now = Clock::now())
        std::this_thread::sleep_for(
            std::min<Clock::duration>(until - now, std::chrono::milliseconds(20)));
}

}  // namespace sim
