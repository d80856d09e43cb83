// 按钮_全网营销 in the whole main window against the simulator: the sign-in
// again with the boxes' texts, the account's keywords, page 5, and the retry
// question when the account has none.
#include "client/account/account_session.h"
#include "client/web/endpoints.h"

#include "support/sim_suite.h"
#include "support/ui/main_window_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>
#include <gtest/gtest.h>

namespace {

using testsupport::SimProcess;

// The whole main window over the simulator, signed in, with both sign-in boxes filled before each
// test.
class MarketingButtonTest : public testsupport::SimSuiteOf<testsupport::MainWindowFixture> {
protected:
    void SetUp() override
    {
        SimSuiteOf::SetUp();
        if (HasFatalFailure())
            return;
        // The simulator's endpoints are loaded from its run directory before the window is built.
        m_endpoints = web::load_endpoints(sim->run_dir());
        build_window();
        m_session->set_signed_in(true);
        // The blanks are deliberate: the sign-in request is expected to carry the texts as typed,
        // not trimmed.
        find<QLineEdit>("编辑框_用户名")->setText(QStringLiteral(" qinghe "));
        find<QLineEdit>("编辑框_密码")->setText(QStringLiteral("secret "));
    }

    QStringList keywords() const
    {
        QStringList list;
        auto* view = find<QTreeWidget>("超级列表框_要检索的关键字");
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            list << view->topLevelItem(i)->text(1);
        return list;
    }

    // Only the account server's requests whose target has a=clientlogin, that is, the sign-ins the
    // button makes.
    std::vector<SimProcess::LogEntry> sign_ins() const
    {
        std::vector<SimProcess::LogEntry> out;
        for (auto& entry : sim->log("account_server"))
            if (entry.target.find("a=clientlogin") != std::string::npos)
                out.push_back(entry);
        return out;
    }
};

TEST_F(MarketingButtonTest, SignsInAgainAndOffersTheAccountsKeywordsOnPage5)
{
    find<QPushButton>("按钮_全网营销")->click();

    // The button ends by switching the main tab widget to index 5.
    ASSERT_TRUE(ui::wait_until(
        [&] { return find<QTabWidget>("主窗口选择夹")->currentIndex() == 5; }, 10, 20000));
    QStringList expected;
    for (const char* k :
         {"园林绿化", "绿化工程", "苗木基地", "屋顶花园", "苏州园林绿化", "无锡绿化养护"})
        expected << QString::fromUtf8(k);
    EXPECT_EQ(keywords(), expected);
    const auto requests = sign_ins();
    // The rfind with position 0 is a starts-with check on the request body.
    ASSERT_EQ(requests.size(), 1u);
    // The boxes' texts as typed, blanks included.
    EXPECT_EQ(requests[0].body.rfind("username= qinghe &password=secret &", 0), 0u)
        << requests[0].body;
    // The button is enabled again and no box was shown on the way.
    EXPECT_TRUE(find<QPushButton>("按钮_全网营销")->isEnabled());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(MarketingButtonTest, AccountWithoutKeywordsIsAskedAgainUntilNo)
{
    ASSERT_TRUE(sim->set_scenario("customer", {}, {{"seo_keywords", "null"}}));
    // The scenario gives the account no keywords. Yes to the first retry question signs in once
    // more; No to the second stops, which makes two boxes and two sign-ins.
    m_boxes.answers = {ui::Answer::Yes, ui::Answer::No};
    find<QPushButton>("按钮_全网营销")->click();

    ASSERT_TRUE(ui::wait_until([&] { return m_boxes.size() == std::size_t{2}; }, 10, 20000));
    for (const auto& box : m_boxes) {
        EXPECT_EQ(box.text, QStringLiteral("获取关键词失败，是否重新获取"));
        EXPECT_EQ(box.buttons, ui::Buttons::YesNo);
    }
    // One sign-in per question answered: the first attempt plus the one retry.
    EXPECT_EQ(sign_ins().size(), 2u);
    EXPECT_TRUE(keywords().isEmpty());
    // With no keywords, nothing is offered and the tab is not switched.
    EXPECT_NE(find<QTabWidget>("主窗口选择夹")->currentIndex(), 5);
    EXPECT_TRUE(find<QPushButton>("按钮_全网营销")->isEnabled());
}

}  // namespace
