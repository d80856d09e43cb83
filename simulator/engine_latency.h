#pragma once
// The "engine_latency" scenario: each reply of a search engine waits as a
// distant engine's would, to the millisecond, so that the time a search
// takes against the simulator is that of its replies in turn.

namespace sim {

class RoleContext;

// Waits the scenario's `ms` (default 150) when it is on for this role; a
// stopping simulator ends the wait.
void wait_engine_latency(const RoleContext& ctx);

}  // namespace sim
