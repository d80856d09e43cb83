// update: downloads one .zip or .exe named on its command line, installs it
// and removes its temporary files.
#include "update/ui/chinese_texts.h"
#include "update/ui/update_window.h"
#include "update/update_paths.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Taken before Qt removes the options it recognises.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    QApplication app(argc, argv);
    update_ui::use_chinese_texts(&app);
    update_ui::UpdateWindow window;
    if (!window.begin(arguments, update::private_folder))
        return 0;
    window.show();
    app.exec();
    return 0;
}
