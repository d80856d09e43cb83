#pragma once
// A whole main window in a temporary run and config folder, every server
// pointed at a closed loopback port, message boxes answered from a script.
// The account session's start-up steps are left out unless a test wants them;
// config.ini and the skins are written as a user's machine would hold them.

#include "client/account/account_session.h"
#include "client/settings/config_file.h"
#include "client/settings/credentials.h"
#include "support/ui/main_window_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <string>
#include <tuple>
#include <vector>

namespace shelltest {

// A small distinct picture for skin N.
inline QColor skin_colour(int n)
{
    return QColor::fromHsv((n * 53) % 360, 200, 120 + n * 15);
}

class ShellFixture : public testsupport::MainWindowFixture {
protected:
    // Builds the window over the run folder as it stands now; with
    // `session_steps` false the account session's start-up hooks are dropped.
    void make_window(bool session_steps = false)
    {
        build_window();
        if (!session_steps)
            m_context->hooks = {};
    }

    // Builds, starts and shows the window.
    void start_window(bool session_steps = false)
    {
        make_window(session_steps);
        ASSERT_TRUE(run_start_up(20000));
        ASSERT_TRUE(show_window());
    }

    // config.ini keeps its content on this machine only with a matching "LLL".
    void write_config(const std::vector<std::tuple<const char*, const char*, std::string>>& keys,
                      bool this_machine = true)
    {
        settings::ConfigFile config(m_run_dir.toStdString());
        config.write(
            "用户信息", "LLL",
            settings::encipher(this_machine ? settings::machine_fingerprint() : "another machine"));
        for (const auto& [section, key, value] : keys)
            config.write(section, key, value);
    }

    std::string read_config(const char* section, const char* key) const
    {
        return settings::ConfigFile(m_run_dir.toStdString()).read(section, key);
    }

    QString skin_path(int n) const
    {
        return m_run_dir + QStringLiteral("/皮肤资源/皮肤%1.jpg").arg(n);
    }

    void write_skins()
    {
        QDir().mkpath(m_run_dir + QStringLiteral("/皮肤资源"));
        for (int n = 1; n <= 6; ++n) {
            QImage picture(90, 60, QImage::Format_RGB32);
            picture.fill(skin_colour(n));
            ASSERT_TRUE(picture.save(skin_path(n), "JPG"));
        }
    }

    static QImage plain(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }
};

}  // namespace shelltest
