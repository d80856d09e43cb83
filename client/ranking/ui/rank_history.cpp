/*
 * Keeps one lazily opened reading store for the GUI thread and hands each search job its own
 * recorder. Every read or write goes through reader(), which tries the file at most once. After
 * each use the store's notice is taken, so a moved-aside file is told in a box once per
 * destination. Messages from a job's thread come back as queued calls guarded by QPointer. The
 * first problem reported stays in the results list's tooltip.
 */
#include "client/ranking/ui/rank_history.h"

#include "client/account/account_session.h"
#include "client/ranking/history/history_recorder.h"
#include "client/ranking/history/history_store.h"
#include "client/ranking/history/trend.h"
#include "client/ui/app_context.h"
#include "client/ui/plain_text.h"
#include "client/ui/seams.h"
#include "text/cut.h"

#include <QMetaObject>
#include <QPointer>
#include <QTreeWidget>

namespace ranking {

RankHistory::RankHistory(ui::AppContext& context, QTreeWidget* results, QObject* parent)
    : QObject(parent), m_context(context), m_results(results)
{
}

RankHistory::~RankHistory() = default;

std::string RankHistory::user() const
{
    // The user name is trimmed, so "ab " and "ab" read and record the same history.
    return m_context.session ? text::trim(m_context.session->record().username) : std::string();
}

std::string RankHistory::site() const
{
    return m_context.session ? m_context.session->record().site_url : std::string();
}

std::string RankHistory::path() const
{
    // No config folder means no history at all: reader() then returns null and recorder_for_job()
    // returns an empty pointer.
    if (m_context.config_dir.isEmpty())
        return {};
    return history::history_file(m_context.config_dir.toStdString());
}

void RankHistory::prepare()
{
    reader();
}

history::HistoryStore* RankHistory::reader()
{
    // m_tried makes a failed open final. Later calls return null without touching the file again,
    // so its error is reported only once.
    if (m_reader || m_tried || path().empty())
        return m_reader.get();
    m_tried = true;
    history::OpenedStore opened = history::HistoryStore::open(path());
    m_reader = std::move(opened.store);
    // The move is told before the error is checked. When both happen, m_unreadable ends up holding
    // the open error rather than the move text.
    tell_moved(opened.notice, opened.moved_to);
    if (!opened.error.empty()) {
        const QString error = QString::fromStdString(opened.error);
        m_unreadable = QStringLiteral("排名历史无法读取：") + error;
        report(QStringLiteral("排名历史无法打开：") + error);
    }
    return m_reader.get();
}

void RankHistory::tell_moved(const std::string& notice, const std::string& moved_to)
{
    // The job's connection and the page's own both meet a move: one box.
    if (notice.empty() || (!moved_to.empty() && moved_to == m_told_moved_to))
        return;
    m_told_moved_to = moved_to;
    m_unreadable = QStringLiteral("排名历史无法读取，原来的记录在 %1 中；这里只有此后的检索。")
                       .arg(QString::fromStdString(moved_to));
    ui::message_box(QString::fromStdString(notice), QStringLiteral("提示"), ui::Buttons::Ok,
                    ui::Icon::Warning, m_results ? m_results->window() : nullptr);
}

void RankHistory::take_notice(history::HistoryStore& store)
{
    tell_moved(store.take_notice(), store.moved_to());
}

std::shared_ptr<history::HistoryRecorder> RankHistory::recorder_for_job()
{
    if (path().empty())
        return {};
    // The job may report from its thread; the page (and this object with
    // it) joins the job before it goes.
    QPointer<RankHistory> self(this);
    // self is checked twice: once when posting, and again when the queued call runs, because the
    // object may be deleted between the two.
    auto report_from_job = [self](const std::string& text) {
        if (RankHistory* target = self.data()) {
            QMetaObject::invokeMethod(
                target,
                [self, text = QString::fromStdString(text)] {
                    if (self)
                        self->report(text);
                },
                Qt::QueuedConnection);
        }
    };
    // The recorder gets copies of user and site as they stand now. A job keeps recording under the
    // account it started with.
    auto recorder =
        std::make_shared<history::HistoryRecorder>(path(), user(), site(), report_from_job);
    // A file the job moved aside is told in a box, like the reader's.
    recorder->on_moved_aside([self](const std::string& notice, const std::string& moved_to) {
        if (RankHistory* target = self.data()) {
            QMetaObject::invokeMethod(
                target,
                [self, notice, moved_to] {
                    if (self)
                        self->tell_moved(notice, moved_to);
                },
                Qt::QueuedConnection);
        }
    });
    return recorder;
}

QString RankHistory::cell_tooltip(const QString& keyword, Engine engine, const QString& rank_text,
                                  qint64 since_ms)
{
    history::HistoryStore* store = reader();
    if (!store)
        return {};
    const std::optional<history::Check> current = history::check_of(
        {keyword.toStdString(), engine, {rank_text.toStdString(), {}}}, user(), site(), since_ms);
    // When check_of yields nothing for this cell there is nothing to compare against, so the
    // tooltip is empty.
    if (!current)
        return {};
    const std::optional<history::Check> previous =
        store->last_result_before(current->user, current->site, current->keyword, engine, since_ms);
    // The notice is taken after every use of the store, so a move found during this lookup is told
    // at once.
    take_notice(*store);
    return QString::fromStdString(history::change_since(previous, *current));
}

std::vector<history::Check> RankHistory::keyword_history(const QString& keyword)
{
    history::HistoryStore* store = reader();
    if (!store)
        return {};
    std::vector<history::Check> checks =
        store->keyword_history(user(), site(), keyword.toStdString());
    take_notice(*store);
    return checks;
}

template <typename Read>
auto RankHistory::read(Read read_store)
    -> decltype(read_store(std::declval<history::HistoryStore&>()))
{
    history::HistoryStore* store = reader();
    if (!store)
        return {};
    auto value = read_store(*store);
    take_notice(*store);
    return value;
}

QString RankHistory::save(const std::function<bool(history::HistoryStore&, std::string*)>& write)
{
    history::HistoryStore* store = reader();
    // This default error stands when there is no store, or when write fails without filling
    // `error` in.
    std::string error = "排名历史无法打开";
    // Without a store, write is never called and saved stays false.
    const bool saved = store && write(*store, &error);
    if (store)
        take_notice(*store);
    return saved ? QString() : QString::fromStdString(error);
}

std::vector<history::Check> RankHistory::competitor_history(const QString& keyword)
{
    return read([&](history::HistoryStore& store) {
        return store.competitor_history(user(), site(), keyword.toStdString());
    });
}

std::vector<history::AlertEvent> RankHistory::keyword_alerts(const QString& keyword)
{
    return read([&](history::HistoryStore& store) {
        return store.keyword_alerts(user(), site(), keyword.toStdString());
    });
}

std::vector<std::string> RankHistory::competitors()
{
    return read([&](history::HistoryStore& store) {
        // An account with no stored list gets an empty one. alert_rules() likewise falls back to
        // default AlertRules.
        return store.competitors(site()).value_or(std::vector<std::string>{});
    });
}

QString RankHistory::set_competitors(const std::vector<std::string>& sites)
{
    return save([&](history::HistoryStore& store, std::string* error) {
        return store.set_competitors(site(), sites, error);
    });
}

history::AlertRules RankHistory::alert_rules()
{
    return read([&](history::HistoryStore& store) {
        return store.alert_rules(site()).value_or(history::AlertRules{});
    });
}

QString RankHistory::set_alert_rules(const history::AlertRules& rules)
{
    return save([&](history::HistoryStore& store, std::string* error) {
        return store.set_alert_rules(site(), rules, error);
    });
}

void RankHistory::report(const QString& text)
{
    // Once: the first problem is the one worth reading.
    if (!m_problem.isEmpty())
        return;
    m_problem = text;
    // m_results may be null. The text is still kept for problem(), and later reports are still
    // ignored.
    if (m_results)
        m_results->setToolTip(ui::plain_tool_tip(text));
}

}  // namespace ranking
