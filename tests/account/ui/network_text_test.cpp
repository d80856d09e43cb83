// What servers and pages send shows as it is, wherever it appears: no markup
// of theirs is rendered in a message box or a tooltip.
#include "account/ui/session_fixture.h"

#include "client/ranking/history/check.h"
#include "client/ranking/ui/trend_dialog.h"
#include "support/ui/shown_text.h"

#include <QLabel>
#include <QTableWidget>

#include <functional>

namespace {

using accounttest::SessionFixture;

class NetworkTextTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        make_window();
    }
};

TEST_F(NetworkTextTest, MarkupFromTheNetworkShowsLiterally)
{
    const std::string markup = "<b>x</b>";
    struct Place {
        const char* what;
        // Puts `markup` where the place takes network text from and returns
        // what the user reads there and the text it stands for.
        std::function<std::pair<QString, QString>()> shown;
    };
    const Place places[] = {
        {"the sign-in failure box's alert",
         [&]() -> std::pair<QString, QString> {
             if (!m_sim.set_scenario("login_refused", "account_server", {{"alert", markup}}) ||
                 !sign_in() || m_boxes.empty())
                 return {};
             const ui::MessageBoxRequest& box = m_boxes[m_boxes.size() - 1];
             return {testsupport::shown_box_text(box), box.text};
         }},
        {"the company name's tooltip",
         [&]() -> std::pair<QString, QString> {
             if (!m_sim.reset_scenarios() ||
                 !m_sim.set_scenario("customer", {}, {{"web_name", markup}}) || !sign_in())
                 return {};
             auto* company = find<QLabel>("透明标签_公司名称");
             return {testsupport::shown_tool_tip(company->toolTip(), company), company->text()};
         }},
        {"the trend dialog's address tooltip",
         [&]() -> std::pair<QString, QString> {
             history::Check check;
             check.time_ms = 1700000000000;
             check.keyword = "园林绿化";
             check.rank_text = "第6个";
             check.position = 6;
             check.address = "http://qinghe/?q=" + markup;
             ranking::TrendDialog dialog(QStringLiteral("园林绿化"), {check});
             dialog.show();
             auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("排名记录"));
             if (!table || table->rowCount() != 1)
                 return {};
             const QTableWidgetItem* item = table->item(0, 3);
             return {testsupport::shown_tool_tip(item->toolTip(), table->viewport()), item->text()};
         }},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        m_window->show();
        const auto [shown, meant] = place.shown();
        // (a JSON text may write "/" as "\/")
        EXPECT_TRUE(meant.contains(QStringLiteral("<b>x"))) << meant.toStdString();
        EXPECT_EQ(shown.toStdString(), meant.toStdString());
    }
}

}  // namespace
