#pragma once
// The search job: one result row per chosen keyword, each engine's column
// written as soon as its look-up returns. A keyword's engines are asked side
// by side; the next keyword starts once all of them have answered.

#include "client/ranking/result_columns.h"

#include <stop_token>
#include <string>

namespace ranking {

class LookupRecorder;
class RankEngine;
class SearchSelection;

// 360 Search is walked this many pages deep.
inline constexpr int kLast360Page = 10;

// How a keyword's engines are asked. Side by side, each column is written
// the moment its engine answers (the "-" columns first, as they are known at
// once), so a row fills in the order the engines answer. One after another,
// the engines are asked in column order and a row fills from left to right.
enum class EngineOrder { SideBySide, OneAfterAnother };

// Where the job's writes go, in the order it makes them. Called on the
// job's thread only, however the engines are asked.
class SearchSink {
public:
    virtual ~SearchSink() = default;
    virtual void clear_results() = 0;
    // Appends result row `number` - 1 with its number and keyword.
    virtual void add_row(int number, const std::string& keyword) = 0;
    virtual void set_cell(int row, int column, const std::string& text) = 0;
    // The walk reached its end (not called when stopped).
    virtual void finished() = 0;
};

// Takes the chosen count once, walks the keyword rows (reading each row's
// flag and the engine ticks as it reaches them) and stops after the row
// numbered with that count or at the end of the list. A stop request reaches
// every look-up under way and ends the job before its next write. Every
// look-up that finished goes to `recorder` (when given) on the job's thread,
// a stopped job's included; those a stop cut short do not.
void rank_search(const SearchSelection& selection, const std::string& site_url,
                 const RankEngine& engine, SearchSink& sink, std::stop_token stop,
                 LookupRecorder* recorder = nullptr, EngineOrder order = EngineOrder::SideBySide);

}  // namespace ranking
