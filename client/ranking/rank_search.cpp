/*
 * Runs the search job on its worker thread. It reads the selection live, writes to the sink in the
 * order clear_results, then add_row and set_cell for each chosen keyword, then finished. Each
 * look-up goes through the RankEngine call for its engine, either all together through
 * look_up_side_by_side or one after another in column order. A KeywordGroup per keyword passes the
 * results that arrive to the recorder and closes the group when the row ends.
 */
#include "client/ranking/rank_search.h"

#include "client/ranking/lookup.h"
#include "client/ranking/rank_engine.h"
#include "client/ranking/rank_text.h"
#include "client/ranking/search_selection.h"
#include "client/ranking/side_by_side.h"

#include <optional>
#include <vector>

namespace ranking {

namespace {

LookupResult look_up(const RankEngine& engine, Engine which, const std::string& keyword,
                     const std::string& site_url, std::stop_token stop)
{
    switch (which) {
    case Engine::Baidu: return engine.look_up_baidu(keyword, site_url, stop);
    case Engine::So360: return engine.look_up_360(keyword, site_url, kLast360Page, stop);
    case Engine::Sogou: return engine.look_up_sogou(keyword, site_url, stop);
    }
    // Reached only for a value outside the three engines, which yields an empty result.
    return {};
}

// Hands a keyword's finished look-ups on as one group, however its row ends.
class KeywordGroup {
public:
    KeywordGroup(LookupRecorder* recorder, const std::string& keyword)
        : m_recorder(recorder), m_keyword(keyword)
    {
    }
    ~KeywordGroup()
    {
        // A keyword none of whose look-ups finished, because of a stop or no ticked engine,
        // produces no group at all.
        if (m_recorder && m_any)
            m_recorder->keyword_done(m_keyword);
    }
    KeywordGroup(const KeywordGroup&) = delete;
    KeywordGroup& operator=(const KeywordGroup&) = delete;

    void add(Engine engine, const LookupResult& result)
    {
        if (!m_recorder)
            return;
        m_recorder->record({m_keyword, engine, result});
        m_any = true;
    }

private:
    LookupRecorder* m_recorder;
    // This refers to the row's keyword. The group is declared after `row`, so it is destroyed
    // before that text.
    const std::string& m_keyword;
    bool m_any = false;
};

}  // namespace

void rank_search(const SearchSelection& selection, const std::string& site_url,
                 const RankEngine& engine, SearchSink& sink, std::stop_token stop,
                 LookupRecorder* recorder, EngineOrder order)
{
    const std::string not_queried(kNotQueried);
    // Returning before clear_results leaves the previous results as they were.
    if (stop.stop_requested())
        return;
    sink.clear_results();
    const int count = selection.chosen_count();
    int number = 0;
    // `number` counts chosen rows and ends the walk after the count-th one. For example, with rows
    // 1 and 3 chosen out of 0–4, index 4 is never read. The break covers a list that shrank
    // meanwhile.
    for (std::size_t index = 0; number < count; ++index) {
        if (stop.stop_requested())
            return;
        const std::optional<KeywordRow> row = selection.row(index);
        if (!row)
            break;
        if (!row->chosen)
            continue;
        ++number;
        const int result_row = number - 1;
        const std::string& keyword = row->keyword;
        sink.add_row(number, keyword);
        // Its destructor runs on every way out of this iteration: continue, return or the loop's
        // end.
        KeywordGroup group(recorder, keyword);

        // Each column goes out as soon as it is known; nothing after a stop.
        auto write = [&](int column, const std::string& text) {
            if (stop.stop_requested())
                return false;
            sink.set_cell(result_row, column, text);
            return true;
        };
        auto run = [&](Engine which, std::stop_token lookup_stop) {
            return look_up(engine, which, keyword, site_url, std::move(lookup_stop));
        };
        auto take = [&](Engine which, const LookupResult& result) {
            group.add(which, result);
            return write(column_of(which), result.rank);
        };
        // The unasked columns get "-" here, in column order, before any engine is started. Each
        // asked column is then written as its answer arrives.
        if (order == EngineOrder::SideBySide) {
            std::vector<Engine> asked;
            for (const int column :
                 {kColumnBaidu, kColumn360, kColumnGoogle, kColumnSogou, kColumnBing}) {
                const std::optional<Engine> which = engine_of_column(column);
                if (which && selection.engine(*which))
                    asked.push_back(*which);
                else if (!write(column, not_queried))
                    return;
            }
            // False means a stop or a refused write, so the job ends without finished.
            if (!look_up_side_by_side(asked, run, take, stop))
                return;
            continue;
        }
        auto engine_column = [&](Engine which) {
            if (!selection.engine(which))
                return write(column_of(which), not_queried);
            // The job's own token goes straight to the look-up, so a stop reaches it at once.
            const LookupResult result = run(which, stop);
            // A look-up cut short by the stop has no result worth keeping.
            if (stop.stop_requested())
                return false;
            return take(which, result);
        };
        if (!engine_column(Engine::Baidu))
            return;
        if (!engine_column(Engine::So360))
            return;
        if (!write(kColumnGoogle, not_queried))
            return;
        if (!engine_column(Engine::Sogou))
            return;
        if (!write(kColumnBing, not_queried))
            return;
    }
    // A stop after the last write still skips finished.
    if (!stop.stop_requested())
        sink.finished();
}

}  // namespace ranking
