// The floor the client's start-up is measured against: one window of the
// client's size with one web view, on the same Qt and web engine settings,
// and nothing else. bench/startup_compare.sh runs both side by side.

#include <QApplication>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QWidget>

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("startup-minimal"));
    window.resize(900, 600);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QWebEngineView(&window));
    window.show();
    return QApplication::exec();
}
