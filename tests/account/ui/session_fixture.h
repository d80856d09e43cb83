#pragma once
// A whole main window over a temporary run folder, its servers played by
// varnel-sim. Message boxes, the desktop "open" and the client's exit are
// recorded; the service period is measured against a fixed clock.

#include "client/account/account_session.h"
#include "client/account/ui/account_panel.h"
#include "client/account/ui/service_checks.h"
#include "client/account/ui/session_controller.h"
#include "client/settings/config_file.h"
#include "client/web/cookies.h"
#include "client/web/endpoints.h"
#include "support/sim_process.h"
#include "support/ui/main_window_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <string>
#include <vector>

namespace accounttest {

inline text::LocalTime local_time(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return {y, mo, d, h, mi, s};
}

class SessionFixture : public testsupport::MainWindowFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.ok()) << m_sim.error();
        MainWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_endpoints = web::load_endpoints(m_sim.run_dir());
        web::CookieStore::instance().clear();
        ui::set_open_url_handler([this](const QString& url) {
            m_opened.push_back(url);
            return true;
        });
        account::set_exit_handler([this](int code) { m_exits.push_back(code); });
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        ui::set_open_url_handler({});
        account::set_exit_handler({});
        web::CookieStore::instance().clear();
    }

    // The window over the run folder as it stands now, the account session's
    // hooks installed; `clock` fixes "now" for the service period.
    void make_window(text::LocalTime now = local_time(2026, 6, 1))
    {
        build_window();
        m_window->resize(shell::MainWindow::kWidth, shell::MainWindow::kHeight);
        controller()->set_clock([now] { return now; });
        // Shown, so that the panes lay their pages out at their own size.
        ASSERT_TRUE(show_window());
    }

    // make_window, then the start-up sequence until the window has started.
    bool start_window()
    {
        make_window();
        return run_start_up(60000);
    }

    account::AccountPanel* panel() const { return find<account::AccountPanel>("外形框1"); }
    account::SessionController* controller() const { return panel()->controller(); }

    // Types the form and clicks 按钮_登录; true once the whole sequence ended.
    bool sign_in(const QString& user = QStringLiteral("qinghe"),
                 const QString& password = QStringLiteral("qh@2024"))
    {
        find<QLineEdit>("编辑框_用户名")->setText(user);
        find<QLineEdit>("编辑框_密码")->setText(password);
        QSignalSpy finished(controller(), &account::SessionController::sign_in_finished);
        find<QPushButton>("按钮_登录")->click();
        return !finished.isEmpty() || finished.wait(30000);
    }

    std::vector<testsupport::SimProcess::LogEntry> sign_in_posts() const
    {
        std::vector<testsupport::SimProcess::LogEntry> posts;
        for (const auto& entry : m_sim.log("account_server"))
            if (entry.method == "POST" && entry.target.find("a=clientlogin") != std::string::npos)
                posts.push_back(entry);
        return posts;
    }

    std::vector<QString> box_texts() const
    {
        const QStringList texts = m_boxes.texts();
        return {texts.begin(), texts.end()};
    }

    testsupport::SimProcess m_sim;
    std::vector<QString> m_opened;
    std::vector<int> m_exits;
};

}  // namespace accounttest
