/*
 * Routes each feature button click, and each page's select and again requests, through one switch.
 * For page N, switch_to refuses a guarded page without a signed-in session. Otherwise it refreshes
 * the skin, shows only N's highlight, disables every feature button, selects N's tab unless the
 * page selects itself, and starts the page's work, whose done re-enables the buttons. Page 0 only
 * highlights, refreshes and selects.
 */
#include "client/shell/page_switch.h"

#include "client/account/account_session.h"
#include "client/shell/feature_table.h"
#include "client/shell/main_window.h"
#include "client/ui/app_context.h"
#include "client/ui/browser_agent.h"
#include "client/ui/feature_page.h"
#include "client/ui/find_control.h"
#include "client/ui/seams.h"

#include <QPushButton>
#include <QTabWidget>

namespace shell {

// The arrays are indexed by entry.page, so every page in the table must be below 9.
PageSwitch::PageSwitch(MainWindow& window) : QObject(&window), m_window(window)
{
    for (const FeatureEntry& entry : feature_table()) {
        m_buttons[entry.page] =
            ui::find_control<QPushButton>(&window, QString::fromUtf8(entry.button));
        m_highlights[entry.page] = ui::find_control(&window, QString::fromUtf8(entry.highlight));
        const int page = entry.page;
        connect(m_buttons[page], &QPushButton::clicked, this, [this, page] { switch_to(page); });
        ui::FeaturePage* feature_page = window.page(page);
        connect(feature_page, &ui::FeaturePage::select_requested, this,
                [this, page] { select(page); });
        connect(feature_page, &ui::FeaturePage::again_requested, this,
                [this, page](ui::FeaturePage::WhenBusy when_busy) { run_again(page, when_busy); });
    }
}

void PageSwitch::switch_to(int page)
{
    if (page == 0) {
        switch_to_checkup();
        return;
    }
    const FeatureEntry& entry = feature_table()[page];
    ui::AppContext& context = m_window.context();
    account::AccountSession* session = context.session;

    // Only a signed-in session has an agent to give; nobody signed in would
    // otherwise leave every browser of the process sending " Client:".
    if (entry.back_end && session && !session->browser_user_agent().empty())
        ui::set_browser_user_agent(QString::fromStdString(session->client_user_agent()));

    if (entry.guarded && !(session && session->signed_in())) {
        ui::message_box(QStringLiteral("请先登陆"), QStringLiteral("提示"), ui::Buttons::Ok,
                        ui::Icon::Information, &m_window);
        return;
    }

    m_window.skin_refresh();
    show_highlight(page);
    set_buttons_enabled(false);
    ui::FeaturePage* target = m_window.page(page);
    if (!target->selects_itself())
        select(page);

    // Each started work gets a fresh number, and its done re-enables the buttons only while that
    // number is still the latest. For example, work of switch 3 finishing after switch 4 began
    // finds 4 and does nothing. The weak pointer keeps a done that arrives after this object is
    // gone from touching it.
    const int generation = ++*m_generation;
    std::weak_ptr<int> current = m_generation;
    target->run_page_work([this, current, generation] {
        const auto alive = current.lock();
        if (alive && *alive == generation)
            set_buttons_enabled(true);
    });
}

void PageSwitch::run_again(int page, ui::FeaturePage::WhenBusy when_busy)
{
    // All feature buttons are enabled and disabled together, so an enabled one means no switched
    // page is working and the full switch runs. While busy, RunWorkNow runs the work with a done
    // that re-enables nothing.
    if (m_buttons[page]->isEnabled())
        switch_to(page);
    else if (when_busy == ui::FeaturePage::WhenBusy::RunWorkNow)
        m_window.page(page)->run_page_work([] {});
}

void PageSwitch::switch_to_checkup()
{
    show_highlight(0);
    m_window.skin_refresh();
    select(0);
}

void PageSwitch::show_highlight(int page)
{
    for (int i = 0; i < static_cast<int>(m_highlights.size()); ++i)
        m_highlights[i]->setVisible(i == page);
}

void PageSwitch::set_buttons_enabled(bool enabled)
{
    for (QPushButton* button : m_buttons)
        button->setEnabled(enabled);
}

void PageSwitch::select(int page)
{
    QTabWidget* pages = m_window.page_area();
    if (pages->currentIndex() != page)
        pages->setCurrentIndex(page);
}

}  // namespace shell
