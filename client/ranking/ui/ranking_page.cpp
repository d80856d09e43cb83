/*
 * Builds the ranking page from its fixed controls and connects the parts that act on them: search
 * controller, results menu and rank history. The menu's requests open the trend, competitors and
 * alert-rules dialogs; each is deleted on close and saves through RankHistory. run_page_work signs
 * in again, refills the keyword list from the account, and on failure offers a retry that replays
 * the whole feature-button click. Signing out cancels a running search before the results are
 * cleared.
 */
#include "client/ranking/ui/ranking_page.h"

#include "client/account/account_session.h"
#include "client/ranking/account_keywords.h"
#include "client/ranking/ui/alert_rules_dialog.h"
#include "client/ranking/ui/competitors_dialog.h"
#include "client/ranking/ui/rank_history.h"
#include "client/ranking/ui/results_menu.h"
#include "client/ranking/ui/search_controller.h"
#include "client/ranking/ui/trend_dialog.h"
#include "client/ui/app_context.h"
#include "client/ui/seams.h"

#include <QCheckBox>
#include <QTimer>
#include <QTreeWidget>

namespace ranking {

RankingPage::RankingPage(ui::AppContext& context, QWidget* parent)
    : ui::FeaturePage(parent), m_context(context)
{
    setObjectName(QStringLiteral("RankingPage"));
    m_controls = build_ranking_controls(this);
    // The history is created before SearchController, which is given the pointer.
    m_history = new RankHistory(m_context, m_controls.results, this);
    m_search = new SearchController(m_controls, m_context, m_history, this);
    m_menu = new ResultsMenu(m_controls, m_context, this);
    connect(m_menu, &ResultsMenu::trend_requested, this, &RankingPage::open_trend);
    connect(m_menu, &ResultsMenu::competitors_requested, this, &RankingPage::edit_competitors);
    connect(m_menu, &ResultsMenu::alert_rules_requested, this, &RankingPage::edit_alert_rules);

    // The all boxes use clicked, not toggled, so they act only on a user's click. run_page_work's
    // setChecked(false) therefore leaves the rows' ticks alone.
    connect(m_controls.select_all_keywords, &QCheckBox::clicked, this,
            &RankingPage::select_all_keywords);
    connect(m_controls.select_all_engines, &QCheckBox::clicked, this,
            &RankingPage::select_all_engines);
    // Without an events object the page never hears of a sign-out.
    if (m_context.events)
        connect(m_context.events, &ui::SessionEvents::signed_out, this,
                &RankingPage::on_signed_out);
}

RankingPage::~RankingPage()
{
    // Stop the search (joining its worker) while the controls it writes to
    // and the history it records in still exist; the widgets go with the
    // base class afterwards.
    delete m_menu;
    delete m_search;
    delete m_history;
}

bool RankingPage::searching() const
{
    return m_search->searching();
}

void RankingPage::set_keywords(const std::vector<std::string>& keywords)
{
    QTreeWidget* list = m_controls.keywords;
    // Rows are appended, not replaced; run_page_work clears the list before calling this.
    for (const std::string& keyword : keywords) {
        auto* item = new QTreeWidgetItem;
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setText(1, QString::fromStdString(keyword));
        // Column 0 holds only a check box, so its accessible text names the keyword for screen
        // readers.
        item->setData(0, Qt::AccessibleTextRole, QStringLiteral("选择 ") + item->text(1));
        list->addTopLevelItem(item);
    }
}

void RankingPage::select_all_keywords(bool ticked)
{
    QTreeWidget* list = m_controls.keywords;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void RankingPage::select_all_engines(bool ticked)
{
    // Google is not queried, so "all" leaves its box as it is.
    for (QCheckBox* box : {m_controls.baidu, m_controls.so360, m_controls.sogou, m_controls.bing})
        box->setChecked(ticked);
}

void RankingPage::on_signed_out()
{
    // Rows of the account that left must not come back from a search still running.
    m_search->cancel();
    // Only the results are cleared here; the keyword list stays until the next run refills it.
    m_controls.results->clear();
}

void RankingPage::run_page_work(std::function<void()> done)
{
    m_controls.keywords->clear();
    if (m_controls.select_all_keywords->isChecked())
        m_controls.select_all_keywords->setChecked(false);

    // The sign-in again, with the boxes' texts as they stand, refreshes the
    // account's keywords.
    if (m_context.sign_in_request && m_context.user_name_text && m_context.password_text) {
        QString error;
        m_context.sign_in_request(m_context.user_name_text(), m_context.password_text(), &error);
    }

    std::vector<std::string> keywords;
    if (m_context.session) {
        const account::AccountRecord& record = m_context.session->record();
        keywords = account_keywords(record.seo_keywords, record.seo_extarea);
    }
    if (keywords_missing(keywords)) {
        // done() runs before the modal question, so whatever the caller waits on is released
        // first. A Yes then queues a fresh run.
        done();
        if (ui::message_box(QStringLiteral("获取关键词失败，是否重新获取"),
                            QStringLiteral("信息："), ui::Buttons::YesNo, ui::Icon::Question,
                            this) == ui::Answer::Yes)
            ask_again();
        return;
    }
    set_keywords(keywords);
    Q_EMIT select_requested();
    done();
}

void RankingPage::ask_again()
{
    // "Again" is the whole click of the feature button, guard and all; it
    // starts once this one has unwound.
    QTimer::singleShot(0, this, [this] {
        // A true return means the request was taken by the feature-button path. Only otherwise
        // does the page check the sign-in and run the work itself.
        if (request_again(WhenBusy::Ignore))
            return;
        // A page shown on its own (no main window around it) runs its work directly.
        if (m_context.session && !m_context.session->signed_in()) {
            ui::message_box(QStringLiteral("请先登陆"), QStringLiteral("提示"));
            return;
        }
        Q_EMIT skin_refresh_requested();
        // Nothing waits on this run, so done does nothing.
        run_page_work([] {});
    });
}

void RankingPage::open_trend(const QString& keyword)
{
    if (keyword.isEmpty())
        return;
    // These three reads share one store. tell_moved skips a destination it has already told, so a
    // moved file still gives one box.
    std::vector<history::Check> checks = m_history->keyword_history(keyword);
    TrendExtras extras{m_history->competitor_history(keyword), m_history->keyword_alerts(keyword)};
    // unreadable() is read after the store has been opened, so it reflects anything that first
    // open found.
    auto* dialog = new TrendDialog(keyword, std::move(checks), m_history->unreadable(), this,
                                   std::move(extras));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

namespace {

void tell_unsaved(const QString& error, QWidget* parent)
{
    if (!error.isEmpty())
        ui::message_box(QStringLiteral("保存失败：") + error, QStringLiteral("信息："),
                        ui::Buttons::Ok, ui::Icon::Information, parent);
}

}  // namespace

void RankingPage::edit_competitors()
{
    auto* dialog = new CompetitorsDialog(m_history->competitors(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { tell_unsaved(m_history->set_competitors(dialog->sites()), this); });
    dialog->show();
}

void RankingPage::edit_alert_rules()
{
    auto* dialog = new AlertRulesDialog(m_history->alert_rules(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this,
            [this, dialog] { tell_unsaved(m_history->set_alert_rules(dialog->rules()), this); });
    dialog->show();
}

}  // namespace ranking
