#pragma once
// One finished look-up of a keyword on an engine, and where such look-ups
// are handed on to be remembered.

#include "client/ranking/engine_id.h"

#include <string>

namespace ranking {

struct LookupResult {
    std::string rank;     // the rank text as the results list shows it
    std::string address;  // the matching result's address; empty when none matched
};

struct Lookup {
    std::string keyword;
    Engine engine = Engine::Baidu;
    LookupResult result;
};

// Receives every look-up that ran to its end (never an engine that was not
// asked, never one cut short by a stop). `record` may be called from several
// threads at once; `keyword_done` follows the last look-up of a keyword.
class LookupRecorder {
public:
    virtual ~LookupRecorder() = default;
    virtual void record(const Lookup& lookup) = 0;
    virtual void keyword_done(const std::string& keyword) = 0;
};

}  // namespace ranking
