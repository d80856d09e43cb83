#pragma once
// One keyword's look-ups on several engines at once: a thread per engine,
// so each engine's own requests stay in order on its thread while the
// engines wait for their replies side by side.

#include "client/ranking/engine_id.h"
#include "client/ranking/lookup.h"

#include <functional>
#include <span>
#include <stop_token>

namespace ranking {

// Runs one engine's look-up on the calling thread; `stop` ends it promptly.
using LookupRun = std::function<LookupResult(Engine engine, std::stop_token stop)>;
// Takes a finished look-up; false ends the wait for the others.
using LookupTaken = std::function<bool(Engine engine, const LookupResult& result)>;

// Starts the look-ups of `engines` together and hands each to `taken` on the
// calling thread as soon as it finishes, in the order they finish. Returns
// true when every look-up was taken; false at once when `stop` is requested
// (nothing is taken after it) or `taken` says so. Either way the look-ups
// still running are stopped and have ended when it returns. A look-up that
// throws stops the others and its exception is thrown here.
bool look_up_side_by_side(std::span<const Engine> engines, const LookupRun& run,
                          const LookupTaken& taken, std::stop_token stop);

}  // namespace ranking
