// varnel: the desktop client.
#include "client/shell/application.h"
#include "client/shell/usage.h"
#include "client/shell/window_artwork.h"
#include "client/ui/artwork.h"
#include "client/ui/chinese_texts.h"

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
    QApplication app(argc, argv);
    ui::use_chinese_texts(&app);
    // The first pictures decode on the other processor while the window is built.
    shell::preload_window_artwork();
    QApplication::setApplicationName(QStringLiteral("varnel"));
    // Ties the windows to varnel.desktop, whose icon the task bar shows.
    QGuiApplication::setDesktopFileName(QStringLiteral("varnel"));
    QApplication::setWindowIcon(ui::art::application_icon());
    shell::apply_theme();
    shell::Application client(shell::folders_from_arguments(QApplication::arguments()));
    return client.exec();
}
