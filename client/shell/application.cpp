/*
 * Turns the command line into the run and config folders and runs the client around one main
 * window. Application builds the shared state and hands its context to the window. exec then wires
 * the window's started and exit_requested signals, and queues MainWindow::start for the first turn
 * of the event loop. The window is shown and its timers started only once start-up reports
 * started.
 */
#include "client/shell/application.h"

#include "client/shell/main_window.h"
#include "client/web/ui/cookie_mirror.h"

#include "platform/platform.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>
#include <QWebEngineProfile>

namespace shell {

Folders folders_from_arguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption run_dir(QStringLiteral("run-dir"),
                                     QStringLiteral("Folder of config.ini and the skins."),
                                     QStringLiteral("folder"));
    const QCommandLineOption config_dir(QStringLiteral("config-dir"),
                                        QStringLiteral("Per-user settings folder."),
                                        QStringLiteral("folder"));
    parser.addOption(run_dir);
    parser.addOption(config_dir);
    // Options meant for Qt or the browser engine are not ours to refuse.
    parser.parse(arguments);

    Folders folders;
    // A given --run-dir is made absolute against the current directory, so "skins" and
    // "/opt/x/skins" both end up as full paths.
    folders.run_dir = parser.isSet(run_dir) ? QDir(parser.value(run_dir)).absolutePath()
                                            : QString::fromStdString(platform::executable_dir());
    if (folders.run_dir.isEmpty())  // /proc unreadable: Qt's own answer, from argv[0]
        folders.run_dir = QCoreApplication::applicationDirPath();
    // Same rule as the run folder, but with no fallback when the platform returns an empty path.
    folders.config_dir = parser.isSet(config_dir)
                             ? QDir(parser.value(config_dir)).absolutePath()
                             : QString::fromStdString(platform::user_config_dir());
    return folders;
}

// Endpoints are read from the run folder; the window is built on the context the state object
// owns.
Application::Application(const Folders& folders)
    : m_state(folders.run_dir, folders.config_dir,
              web::load_endpoints(folders.run_dir.toStdString())),
      m_window(std::make_unique<MainWindow>(m_state.context()))
{
    // The embedded browsers share the cookies of the client's requests.
    new web::CookieMirror(QWebEngineProfile::defaultProfile(), m_window.get());
}

Application::~Application() = default;

int Application::exec()
{
    // Showing and the timers wait for started, so a client that exits during start-up never
    // appears or fires a timer.
    QObject::connect(m_window.get(), &MainWindow::started, m_window.get(), [this] {
        m_window->show();
        m_window->start_timers();
    });
    // Queued: an exit asked for during start-up must reach a running loop.
    QObject::connect(
        m_window.get(), &MainWindow::exit_requested, qApp,
        [](int code) { QCoreApplication::exit(code); }, Qt::QueuedConnection);
    // A zero-delay timer runs start from inside the loop entered below, not from here.
    QTimer::singleShot(0, m_window.get(), &MainWindow::start);
    return QApplication::exec();
}

}  // namespace shell
