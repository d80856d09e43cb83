// update: downloads one .zip or .exe named on its command line, installs it
// and removes its temporary files.
#include "platform/log.h"
#include "platform/platform.h"
#include "platform/qt/qt_log.h"
#include "update/ui/chinese_texts.h"
#include "update/ui/update_window.h"
#include "update/update_paths.h"
#include "version/version.h"

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Taken before Qt removes the options it recognises.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Outside the seven fields the client hands over: a lone --version.
    if (arguments.size() == 1 && arguments[0] == "--version") {
        std::fputs("update " VARNEL_VERSION_NUMBER "\n", stdout);
        return 0;
    }
    platform::LogSession log("update");
    QApplication app(argc, argv);
    platform_qt::route_qt_messages_to_log();
    platform::log_info("varnel.update", "start: update " VARNEL_VERSION_NUMBER ", Qt " +
                                            std::string(qVersion()) + ", " +
                                            platform::system_description() + ", state " +
                                            platform::user_state_dir() + ", log " +
                                            (log.folder().empty() ? log.error() : log.folder()));
    update_ui::use_chinese_texts(&app);
    update_ui::UpdateWindow window;
    if (!window.begin(arguments, update::private_folder))
        return 0;
    window.show();
    app.exec();
    return 0;
}
