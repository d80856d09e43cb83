#pragma once
// The ranking page's side of the rank history: a reading connection on the
// GUI thread (the trend dialog, the rank cells' tooltips) and a recorder for
// each search job, which writes on the job's own thread. Problems are told
// once: a file moved aside in a message box, a failed write in the results
// list's tooltip.

#include "client/ranking/engine_id.h"
#include "client/ranking/history/alerts.h"
#include "client/ranking/history/check.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QTreeWidget;

namespace history {
class HistoryRecorder;
class HistoryStore;
}  // namespace history
namespace ui {
struct AppContext;
}

namespace ranking {

class RankHistory final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankHistory)
public:
    RankHistory(ui::AppContext& context, QTreeWidget* results, QObject* parent);
    ~RankHistory() override;

    // The file is opened (and, when broken, moved aside) before a job's
    // recorder goes near it.
    void prepare();
    // Empty when there is no per-user folder to keep a history in.
    std::shared_ptr<history::HistoryRecorder> recorder_for_job();

    // The change since the latest check with a result made before `since_ms`.
    QString cell_tooltip(const QString& keyword, Engine engine, const QString& rank_text,
                         qint64 since_ms);
    std::vector<history::Check> keyword_history(const QString& keyword);
    std::vector<history::Check> competitor_history(const QString& keyword);
    std::vector<history::AlertEvent> keyword_alerts(const QString& keyword);

    // The account's competitors and alert rules; saving says why it failed
    // (empty when saved).
    std::vector<std::string> competitors();
    QString set_competitors(const std::vector<std::string>& sites);
    history::AlertRules alert_rules();
    QString set_alert_rules(const history::AlertRules& rules);

    // What the results list's tooltip says about the history; empty while
    // all is well.
    QString problem() const { return m_problem; }
    // Why the history could not be read and where the old file went, for
    // the trend dialog; empty while all is well.
    QString unreadable() const { return m_unreadable; }

private:
    history::HistoryStore* reader();
    // A read or a write of the store, with its notice told; a read gives
    // nothing, a write its error, while there is no store.
    template <typename Read>
    auto read(Read read_store) -> decltype(read_store(std::declval<history::HistoryStore&>()));
    QString save(const std::function<bool(history::HistoryStore&, std::string*)>& write);
    void take_notice(history::HistoryStore& store);
    void tell_moved(const std::string& notice, const std::string& moved_to);
    void report(const QString& text);
    std::string user() const;
    std::string site() const;
    std::string path() const;

    ui::AppContext& m_context;
    QTreeWidget* m_results;
    std::unique_ptr<history::HistoryStore> m_reader;
    bool m_tried = false;
    QString m_problem;
    QString m_unreadable;
    std::string m_told_moved_to;
};

}  // namespace ranking
