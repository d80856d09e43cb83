#pragma once
// One finished look-up of a keyword on an engine, and where such look-ups
// are handed on to be remembered.

#include "client/ranking/engine_id.h"

#include <string>
#include <vector>

namespace ranking {

// Where a competitor stood on the pages the look-up read for the site.
struct CompetitorRank {
    std::string site;     // as the competitor list holds it
    std::string rank;     // a rank text, or kNotSeen
    std::string address;  // the matching result's address; empty when none matched
};

struct LookupResult {
    std::string rank;     // the rank text as the results list shows it
    std::string address;  // the matching result's address; empty when none matched
    std::vector<CompetitorRank> competitors;  // in the order of the competitor list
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
