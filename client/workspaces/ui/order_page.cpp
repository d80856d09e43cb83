/*
 * An order-query page: one hosted browser showing the order-query address built from the account's
 * site URL, reloaded on each opening.
 */
#include "client/workspaces/ui/order_page.h"

#include "client/account/account_session.h"
#include "client/ui/app_context.h"
#include "client/workspaces/ui/hosted_browser.h"
#include "client/workspaces/workspace_addresses.h"

#include <QUrl>
#include <QWebEngineView>

namespace workspaces {

OrderPage::OrderPage(ui::AppContext& context, QWidget* parent)
    : ui::FeaturePage(parent), m_context(context)
{
    setObjectName(QStringLiteral("OrderPage"));
    m_browser = make_hosted_browser(this, QStringLiteral("互联网浏览器_订单查询"));
    m_browser->setGeometry(-1, 0, 902, 466);
}

void OrderPage::run_page_work(std::function<void()> done)
{
    // When the address is not a web address, the browser keeps its previous page; done is called
    // right away either way.
    load_web_address(m_browser, QUrl(QString::fromStdString(
                                    order_query_url(m_context.session->record().site_url))));
    done();
}

}  // namespace workspaces
