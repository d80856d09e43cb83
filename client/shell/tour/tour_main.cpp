// varnel-tour: the client driven through its pages for the demo's pictures.
//   varnel-tour --run-dir D --config-dir C --out DIR [--user U --password P]
//               [--scale N]
// --scale N (1 to 4) runs the client at N00 % and names the pictures
// "<name>@Nx.png".
#include "client/shell/application.h"
#include "client/shell/main_window.h"
#include "client/shell/tour/tour.h"
#include "client/ui/artwork.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The scale must be known before the application object exists, which is
// before Qt's own parser can read it.
int scale_from(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const char* value = nullptr;
        if (std::strcmp(argv[i], "--scale") == 0 && i + 1 < argc)
            value = argv[i + 1];
        else if (std::strncmp(argv[i], "--scale=", 8) == 0)
            value = argv[i] + 8;
        if (!value)
            continue;
        const std::string text(value);
        if (text.size() == 1 && text[0] >= '1' && text[0] <= '4')
            return text[0] - '0';
        return 0;
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int scale = scale_from(argc, argv);
    if (scale == 0) {
        std::fprintf(stderr, "varnel-tour: --scale takes 1, 2, 3 or 4\n");
        return 2;
    }
    if (scale > 1)
        ::setenv("QT_SCALE_FACTOR", std::to_string(scale).c_str(), 1);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("varnel"));
    QApplication::setWindowIcon(ui::art::application_icon());
    shell::apply_theme();

    QCommandLineParser parser;
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder for the pictures."),
                                 QStringLiteral("folder"), QStringLiteral("."));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User name."),
                                  QStringLiteral("name"), QStringLiteral("qinghe"));
    const QCommandLineOption password(QStringLiteral("password"), QStringLiteral("Password."),
                                      QStringLiteral("text"), QStringLiteral("demo2024"));
    const QCommandLineOption scale_option(QStringLiteral("scale"),
                                          QStringLiteral("Display scale, 1 to 4."),
                                          QStringLiteral("n"), QStringLiteral("1"));
    parser.addOptions({out, user, password, scale_option});
    parser.parse(QApplication::arguments());

    shell::Application client(shell::folders_from_arguments(QApplication::arguments()));
    const QString suffix = scale > 1 ? QStringLiteral("@%1x").arg(scale) : QString();
    shell::Tour tour(client, parser.value(out), parser.value(user), parser.value(password), suffix);
    QObject::connect(&client.window(), &shell::MainWindow::started, &tour, &shell::Tour::begin,
                     Qt::QueuedConnection);
    return client.exec();
}
