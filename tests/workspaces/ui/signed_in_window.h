/*
 * Base fixture for the workspace GUI tests: SetUp starts the application on the simulator's run
 * directory with a fresh config folder, signs in the session, shows the main window and waits
 * until it is exposed, then clears the simulator log so tests see only their own requests. Tests
 * reach widgets by object name through `control()` and treat `buttons_enabled()` as the sign that
 * a page's work is over; `open()` combines the two. TearDown destroys the application before the
 * random handler is cleared and the base TearDown runs.
 */
#pragma once
// A whole main window against varnel-sim, signed in as the simulator's demo
// customer, with message boxes recorded and the random source fixed. Shared
// by the workspace GUI tests (header only: each test file is its own program).

#include "client/account/account_session.h"
#include "client/shell/application.h"
#include "client/shell/main_window.h"
#include "client/ui/browser_agent.h"
#include "client/ui/seams.h"
#include "support/sim_suite.h"
#include "support/temp_dir.h"
#include "support/ui/controls.h"
#include "support/ui/message_boxes.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace workspacetest {

// The nine feature buttons; `buttons_enabled()` requires every one of them to be enabled.
inline const char* const kFeatureButtons[] = {"按钮_网站体检", "按钮_内容管理", "按钮_移动互联",
                                              "按钮_查询统计", "按钮_订单查询", "按钮_全网营销",
                                              "按钮_信息发布", "按钮_分站营销", "按钮_微信"};

class SignedInWindow : public testsupport::SimSuite {
protected:
    void SetUp() override
    {
        SimSuite::SetUp();
        if (HasFatalFailure())
            return;
        // Set before the application exists, so a call with bounds 2 and 5 returns 2 from the very
        // first use.
        ui::set_random_handler([](int low, int) { return low; });
        // `m_config` is a member TempDir, so each test starts with its own empty config folder.
        m_app = std::make_unique<shell::Application>(shell::Folders{
            QString::fromStdString(sim->run_dir()), QString::fromStdString(m_config.str())});
        account::AccountSession& session = *m_app->context().session;
        const account::SignInResult signed_in = session.sign_in_request("qinghe", "garden2024");
        ASSERT_TRUE(signed_in.ok) << signed_in.error;
        // The session is marked signed in as a step of its own after the sign-in request succeeds.
        session.set_signed_in(true);
        // Set before the window is shown, so its browsers carry the session's user agent from
        // their first request.
        ui::set_browser_user_agent(QString::fromStdString(session.client_user_agent()));
        window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        // Startup and sign-in requests are dropped so tests count only what they cause.
        sim->clear_log();
    }

    void TearDown() override
    {
        // The application goes first, while the simulator and the message box recorder still
        // exist.
        m_app.reset();
        // Derived fixtures install handlers that capture `this`; clearing keeps them from
        // outliving the fixture.
        ui::set_random_handler({});
        SimSuite::TearDown();
    }

    shell::MainWindow& window() { return m_app->window(); }
    account::AccountSession& session() { return *m_app->context().session; }
    const account::AccountRecord& record() { return session().record(); }
    QTabWidget* pages() { return window().page_area(); }

    template <typename T = QWidget>
    T* control(const char* name)
    {
        return testsupport::control_of_window<T>(&window(), name);
    }

    bool buttons_enabled()
    {
        for (const char* name : kFeatureButtons)
            if (!control<QPushButton>(name)->isEnabled())
                return false;
        return true;
    }

    // Clicks a feature button and waits until the page's work is over.
    bool open(const char* button, int limit_ms = 30000)
    {
        control<QPushButton>(button)->click();
        // False when the buttons have not all come back within `limit_ms`.
        return ui::wait_until([this] { return buttons_enabled(); }, 20, limit_ms);
    }

    // Requests of `role` whose target is exactly `target`.
    static std::vector<testsupport::SimProcess::LogEntry> requests(std::string_view role,
                                                                   const std::string& target)
    {
        std::vector<testsupport::SimProcess::LogEntry> found;
        for (auto& entry : sim->log(role))
            if (entry.target == target)
                found.push_back(std::move(entry));
        return found;
    }

    static bool eventually_requested(std::string_view role, const std::string& target,
                                     std::size_t times = 1, int limit_ms = 20000)
    {
        // True once at least `times` matching requests are logged, checked repeatedly until
        // `limit_ms`.
        return ui::wait_until([&] { return requests(role, target).size() >= times; }, 20, limit_ms);
    }

    // The path and query of a record address on the simulator's host.
    static std::string path_of(const std::string& url)
    {
        const auto scheme = url.find("://");
        const auto slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
        return slash == std::string::npos ? "/" : url.substr(slash);
    }

    testsupport::TempDir m_config;
    testsupport::MessageBoxes m_boxes;
    // Declared last, so even without TearDown the application is destroyed before the box recorder
    // and the config folder.
    std::unique_ptr<shell::Application> m_app;
};

}  // namespace workspacetest
