/*
 * Runs the keyword rank search as a background job and mirrors its progress in the page. Signals
 * from the keyword tree and the engine check boxes keep m_selection up to date. start hands that
 * selection, a RankEngine, a PostingSearchSink and an optional history recorder to a worker that
 * runs rank_search. m_generation is raised by every start, every stop and the destructor. The sink
 * and the alert notice compare their job's number with it, so writes from a superseded job are
 * dropped. The text button's caption is the only busy flag: start sets it, and show_idle_look
 * resets it.
 */
#include "client/ranking/ui/search_controller.h"

#include "client/account/account_session.h"
#include "client/ranking/history/history_recorder.h"
#include "client/ranking/rank_engine.h"
#include "client/ranking/rank_search.h"
#include "client/ranking/ui/alert_notice.h"
#include "client/ranking/ui/posting_search_sink.h"
#include "client/ranking/ui/rank_history.h"
#include "client/ui/app_context.h"
#include "client/ui/artwork.h"
#include "client/ui/button_face.h"
#include "client/ui/plain_text.h"
#include "client/ui/seams.h"

#include <QCheckBox>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

#include <memory>

namespace ranking {

namespace {

// searching() only checks whether the caption differs from kIdleCaption, so any caption other than
// this one counts as searching.
const QString kIdleCaption = QStringLiteral("立即检索");
const QString kBusyCaption = QStringLiteral("取消检索");

// Which look a picture control shows; read by tests and tools.
const char* const kBusyProperty = "search_busy";

}  // namespace

SearchController::SearchController(const RankingControls& controls, ui::AppContext& context,
                                   RankHistory* history, QObject* parent)
    : QObject(parent), m_controls(controls), m_context(context), m_history(history)
{
    m_busy_movie = new QMovie(ui::art::movie(ui::art::search_busy), {}, this);
    // The idle look is shown before anything is connected, so the caption starts as kIdleCaption
    // and searching() is false.
    show_idle_look();
    keep_selection_in_step();
    connect(m_controls.search_button, &QPushButton::clicked, this,
            [this] { activate(Trigger::TextButton); });
    connect(m_controls.search_picture_button, &QPushButton::clicked, this,
            [this] { activate(Trigger::PictureButton); });
}

SearchController::~SearchController()
{
    // Raising the generation first makes the sink's check fail for anything the worker writes
    // after this point.
    ++m_generation;
    m_job.cancel();
    // m_job's destructor joins the worker; it stops at its next check or
    // when its request aborts.
}

bool SearchController::searching() const
{
    return m_controls.search_button->text() != kIdleCaption;
}

void SearchController::cancel()
{
    if (searching())
        stop();
}

// Both controls toggle: a click during a search stops it, and a click while idle tries to start
// one.
void SearchController::activate(Trigger trigger)
{
    if (searching()) {
        stop();
        return;
    }
    QWidget* page = m_controls.results->parentWidget();
    // Keywords are checked before engines, so with neither chosen only the keyword message
    // appears.
    if (m_selection.chosen_count() == 0) {
        ui::message_box(QStringLiteral("请先选择要检索的关键词"), QStringLiteral("信息："),
                        ui::Buttons::Ok, ui::Icon::Information, page);
        return;
    }
    if (!m_selection.any_engine()) {
        ui::message_box(QStringLiteral("请选择要搜索的引擎"), QStringLiteral("信息："),
                        ui::Buttons::Ok, ui::Icon::Information, page);
        return;
    }
    start(trigger);
}

void SearchController::start(Trigger trigger)
{
    // A broken history file is moved aside (and the user told) before the
    // job's recorder opens it.
    if (m_history)
        m_history->prepare();
    show_busy_look(trigger);
    // The job keeps this number. For example, a job started as generation 3 stops counting once a
    // stop or a later start makes m_generation 4.
    const std::uint64_t generation = ++m_generation;
    // The sink gets this controller, the job's generation and a predicate that compares it with
    // m_generation. Its four targets are the controller's own row methods.
    auto sink = std::make_shared<PostingSearchSink>(
        this, generation, [this](std::uint64_t g) { return g == m_generation; },
        PostingSearchSink::Targets{
            [this] { clear_results(); },
            [this](int number, const QString& keyword) { add_row(number, keyword); },
            [this](int row, int column, const QString& text) { set_cell(row, column, text); },
            [this] { finished(); },
        });
    // Without a session the site URL is empty, and it is passed to rank_search that way.
    std::string site_url = m_context.session ? m_context.session->record().site_url : std::string();
    // Each job gets a fresh engine, which the worker lambda shares.
    auto engine = std::make_shared<RankEngine>(m_context.endpoints);
    std::shared_ptr<history::HistoryRecorder> recorder;
    // The start time is taken before the job runs, so set_cell can pass it with every tooltip
    // request of this job.
    m_started_ms = history::utc_now_ms();
    if (m_history) {
        engine->set_competitors(m_history->competitors());
        recorder = m_history->recorder_for_job();
    }
    // The search's alerts, once all is recorded: one notification, unless
    // the job was stopped or another has started since.
    QPointer<SearchController> self(this);
    // tell_alerts is called on the worker thread. It queues the notice to the controller's thread,
    // where self and the generation are checked again. Nothing is sent if the controller is gone
    // or another job has started since.
    auto tell_alerts = [self, generation](std::vector<history::AlertEvent> alerts) {
        SearchController* target = self.data();
        if (!target || alerts.empty())
            return;
        QMetaObject::invokeMethod(
            target,
            [self, generation, alerts = std::move(alerts)] {
                if (self && self->m_generation == generation)
                    send_alert_notice(alerts);
            },
            Qt::QueuedConnection);
    };
    // The worker gets a pointer to m_selection, not a copy, plus shared copies of the engine, the
    // sink and the recorder.
    m_job.start([selection = &m_selection, site_url = std::move(site_url), engine, sink, recorder,
                 tell_alerts](std::stop_token stop) {
        try {
            rank_search(*selection, site_url, *engine, *sink, stop, recorder.get());
            // Keywords whose writing failed get their second try.
            if (recorder)
                recorder->finish();
            // Alerts are read only after finish() has run, so they include keywords that were
            // written on the second try.
            if (recorder && !stop.stop_requested())
                tell_alerts(recorder->alerts());
        } catch (...) {
            // A job that failed half-way still gives the page its idle look
            // back; the rows it wrote stay.
            if (!stop.stop_requested())
                sink->finished();
        }
    });
    // The caption is the state searching() reads. It is set only after the job has been handed its
    // work.
    m_controls.search_button->setText(kBusyCaption);
}

void SearchController::stop()
{
    // Writes still on their way from the old job are dropped from here on.
    ++m_generation;
    m_job.cancel();
    // Either control brings the whole idle look back, the picture button's
    // image included: it must not go on showing a search that has ended.
    show_idle_look();
}

void SearchController::show_idle_look()
{
    // The busy movie is stopped and detached before the still picture is set back.
    m_busy_movie->stop();
    m_controls.search_picture->setMovie(nullptr);
    m_controls.search_picture->setPixmap(ui::art::pixmap(ui::art::search_idle));
    m_controls.search_picture->setProperty(kBusyProperty, false);
    m_controls.search_button->setText(kIdleCaption);
    ui::set_button_face(m_controls.search_picture_button, ui::art::pixmap(ui::art::search_button));
    m_controls.search_picture_button->setToolTip(kIdleCaption);
    m_controls.search_picture_button->setProperty(kBusyProperty, false);
}

// Unlike show_idle_look, this does not change the caption; start sets it once the job has begun.
void SearchController::show_busy_look(Trigger trigger)
{
    m_controls.search_picture->setMovie(m_busy_movie);
    m_busy_movie->start();
    m_controls.search_picture->setProperty(kBusyProperty, true);
    // Only the picture button's own click shows it busy.
    if (trigger == Trigger::PictureButton) {
        ui::set_button_face(m_controls.search_picture_button,
                            ui::art::pixmap(ui::art::search_button_busy));
        m_controls.search_picture_button->setToolTip(kBusyCaption);
        m_controls.search_picture_button->setProperty(kBusyProperty, true);
    }
}

void SearchController::keep_selection_in_step()
{
    QTreeWidget* keywords = m_controls.keywords;
    // Any tick change, insertion, removal or reset rebuilds the whole row list, not just the
    // changed row.
    connect(keywords, &QTreeWidget::itemChanged, this, [this] { sync_keyword_rows(); });
    QAbstractItemModel* model = keywords->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { sync_keyword_rows(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { sync_keyword_rows(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { sync_keyword_rows(); });
    sync_keyword_rows();

    const std::pair<QCheckBox*, Engine> boxes[] = {
        {m_controls.baidu, Engine::Baidu},
        {m_controls.so360, Engine::So360},
        {m_controls.sogou, Engine::Sogou},
    };
    // Each box's current tick is copied before its signal is connected, so m_selection matches the
    // boxes from the start.
    for (const auto& [box, engine] : boxes) {
        m_selection.set_engine(engine, box->isChecked());
        connect(box, &QCheckBox::toggled, this,
                [this, engine = engine](bool ticked) { m_selection.set_engine(engine, ticked); });
    }
}

void SearchController::sync_keyword_rows()
{
    QTreeWidget* keywords = m_controls.keywords;
    std::vector<KeywordRow> rows;
    rows.reserve(static_cast<std::size_t>(keywords->topLevelItemCount()));
    for (int i = 0; i < keywords->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = keywords->topLevelItem(i);
        // Column 1 holds the keyword and column 0's check box marks it as chosen.
        rows.push_back({item->text(1).toStdString(), item->checkState(0) == Qt::Checked});
    }
    m_selection.set_rows(std::move(rows));
}

void SearchController::clear_results()
{
    m_controls.results->clear();
}

void SearchController::add_row(int number, const QString& keyword)
{
    auto* item = new QTreeWidgetItem;
    item->setText(kColumnNumber, QString::number(number));
    item->setText(kColumnKeyword, keyword);
    m_controls.results->addTopLevelItem(item);
}

void SearchController::set_cell(int row, int column, const QString& text)
{
    QTreeWidgetItem* item = m_controls.results->topLevelItem(row);
    // A row index past the end finds no item, and the write is ignored.
    if (!item)
        return;
    item->setText(column, text);
    if (!m_history)
        return;
    // Only columns that engine_of_column maps to an engine get a tooltip. It is built from the
    // row's keyword, that engine, the new text and the job's start time.
    if (const std::optional<Engine> engine = engine_of_column(column))
        item->setToolTip(column, ui::plain_tool_tip(m_history->cell_tooltip(
                                     item->text(kColumnKeyword), *engine, text, m_started_ms)));
}

void SearchController::finished()
{
    // Only the look is reset; the rows already written stay in the list.
    show_idle_look();
}

}  // namespace ranking
