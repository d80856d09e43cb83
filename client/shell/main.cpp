// varnel: the desktop client.
#include "client/shell/application.h"
#include "client/shell/usage.h"
#include "client/shell/window_artwork.h"
#include "client/ui/artwork.h"
#include "client/ui/chinese_texts.h"
#include "client/web/endpoints.h"
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/qt/qt_log.h"
#include "version/version.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (shell::asks_for_help(argc, argv)) {
        std::fputs(shell::usage_text().c_str(), stdout);
        return 0;
    }
    if (shell::asks_for_version(argc, argv)) {
        std::fputs(shell::version_text().c_str(), stdout);
        return 0;
    }
    // The embedded browsers share one graphics context with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::LogSession log("varnel");
    QApplication app(argc, argv);
    platform_qt::route_qt_messages_to_log();
    ui::use_chinese_texts(&app);
    // The first pictures decode on the other processor while the window is built.
    shell::preload_window_artwork();
    QApplication::setApplicationName(QStringLiteral("varnel"));
    // Ties the windows to varnel.desktop, whose icon the task bar shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("varnel"));
    QApplication::setWindowIcon(ui::art::application_icon());
    shell::apply_theme();
    const shell::Folders folders = shell::folders_from_arguments(QApplication::arguments());
    platform::log_info(
        "varnel.shell",
        "start: varnel " + std::string(version::kNumber) + ", Qt " + qVersion() + ", " +
            platform::system_description() + ", run " + folders.run_dir.toStdString() +
            ", config " + folders.config_dir.toStdString() + ", log " +
            (log.folder().empty() ? log.error() : log.folder()) + ", servers " +
            web::describe_endpoints(web::load_endpoints(folders.run_dir.toStdString())));
    shell::Application client(folders);
    return client.exec();
}
