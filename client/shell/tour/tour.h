#pragma once
// A guided run of the client for the demo: signs in to the simulator, walks
// through the pages and the skin center, and saves a picture of each; last,
// two searches and the trend of a keyword.

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace shell {

class Application;

class Tour final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Tour)
public:
    // `suffix` goes between each picture's name and ".png" ("@2x" at 200 %).
    Tour(Application& application, QString out_dir, QString user, QString password,
         QString suffix = {});

    // Starts once the main window has started; ends the event loop with 0
    // when every picture is saved, 1 when a step could not be done.
    void begin();

private:
    using Step = std::function<void()>;
    // Runs `step` after `delay_ms`, or once `ready` holds (polled, bounded).
    void after(int delay_ms, Step step);
    void when(std::function<bool()> ready, int limit_ms, const QString& what, Step step);
    void next();
    void fail(const QString& why);
    bool save(QWidget* window, const QString& name);
    void click(const char* name);
    void add_trend_steps();
    // Two searches of the chosen keywords, then the first one's trend saved as `name`.
    void add_searches_and_trend(const QString& name);
    // The rival sites the simulator lists, saved through 竞争对手….
    void add_competitor_step();
    // Opens the results' menu and chooses its entry `name`; false when there is none.
    bool choose_result_entry(const QString& name);
    bool search_done() const;
    // The page switch has given the feature buttons back: a page's work is done.
    bool feature_buttons_back() const;

    Application& m_application;
    QString m_out_dir;
    QString m_user;
    QString m_password;
    QString m_suffix;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
};

}  // namespace shell
