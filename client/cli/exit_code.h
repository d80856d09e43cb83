#pragma once
// varnel-rank's exit status, as `--help` and the README give it. The timer's
// service unit restarts the run on Unreachable alone.

namespace cli {

enum class ExitCode : int {
    Done = 0,         // every look-up answered and saved
    Incomplete = 1,   // some look-ups failed or some results were not saved
    Refused = 2,      // bad arguments, or the sign-in was refused
    Stopped = 3,      // a signal stopped the run
    Unreachable = 4,  // the service or the network could not be reached: try again later
};

inline int status_of(ExitCode code)
{
    return static_cast<int>(code);
}

}  // namespace cli
