#pragma once
// A whole main window over a temporary run folder and config folder, as
// the application builds it (GUI tests only): the app state, the window
// over it, controls found by name, message boxes answered and kept, and the
// client as a program of its own over the same folders. Every server is a
// closed loopback port until a test sets the endpoints.

#include "client/shell/app_state.h"
#include "client/shell/main_window.h"
#include "client/ui/app_context.h"
#include "client/ui/seams.h"
#include "client/web/endpoints.h"
#include "support/files.h"
#include "support/loopback.h"
#include "support/temp_dir.h"
#include "support/ui/controls.h"
#include "support/ui/message_boxes.h"
#include "support/ui/offscreen.h"

#include <QByteArray>
#include <QDir>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace settings {
class ConfigFile;
}
namespace account {
class AccountSession;
}

namespace testsupport {

// Every endpoint at one loopback port nothing listens on.
inline web::Endpoints closed_endpoints()
{
    const std::string closed = closed_loopback_host();
    return {closed, closed, closed, closed, closed, closed, closed, closed, closed};
}

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_root.path().empty());
        QDir().mkpath(m_run_dir);
    }

    void TearDown() override { m_window.reset(); }

    // The app state and the window over the run folder as it stands now;
    // a window built before goes first.
    void build_window()
    {
        m_window.reset();
        m_state = std::make_unique<shell::AppState>(m_run_dir, m_config_dir, m_endpoints);
        m_config = &m_state->config();
        m_session = &m_state->session();
        m_events = &m_state->events();
        m_context = &m_state->context();
        m_window = std::make_unique<shell::MainWindow>(*m_context);
    }

    // Runs the window's start-up; true once it says it has started.
    bool run_start_up(int limit_ms)
    {
        bool started = false;
        QObject::connect(m_window.get(), &shell::MainWindow::started,
                         [&started] { started = true; });
        m_window->start();
        return ui::wait_until([&started] { return started; }, 10, limit_ms);
    }

    // Shows the window; true once it is on screen.
    bool show_window()
    {
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    template <typename T = QWidget>
    T* find(const char* name) const
    {
        return control_of_window<T>(m_window.get(), name);
    }

    // Starts `program` (a client) as a process of its own over the fixture's
    // folders; what it writes to stderr shows in the test's output.
    void start_program(QProcess& process, const QString& program) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        run_offscreen(environment);
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, {QStringLiteral("--run-dir"), m_run_dir,
                                QStringLiteral("--config-dir"), m_config_dir});
    }

    // config.ini of the run folder as it is on disk; empty when there is none.
    QByteArray config_bytes() const
    {
        const QString config = m_run_dir + QStringLiteral("/config.ini");
        return QByteArray::fromStdString(read_file(config.toStdString()));
    }

    TempDir m_root;
    MessageBoxes m_boxes;
    QString m_run_dir = QString::fromStdString(m_root.str()) + QStringLiteral("/run");
    QString m_config_dir = QString::fromStdString(m_root.str()) + QStringLiteral("/config");
    web::Endpoints m_endpoints = closed_endpoints();
    std::unique_ptr<shell::AppState> m_state;
    settings::ConfigFile* m_config = nullptr;
    account::AccountSession* m_session = nullptr;
    ui::SessionEvents* m_events = nullptr;
    ui::AppContext* m_context = nullptr;
    std::unique_ptr<shell::MainWindow> m_window;
};

}  // namespace testsupport
