#pragma once
// The status line follows the account session: the site's name and address
// after each successful sign-in request, the greeting once signed in. The
// address opens the site in the desktop's browser from the first account on.

#include <QObject>

class QLabel;

namespace ui {
struct AppContext;
}

namespace shell {

class SessionStatus final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionStatus)
public:
    // The labels 透明标签_网站名称, 透明标签_域名 and 透明标签_登录成功.
    SessionStatus(ui::AppContext& context, QLabel* site_name, QLabel* domain, QLabel* greeting,
                  QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_account();
    void greet();

    ui::AppContext& m_context;
    QLabel* m_site_name;
    QLabel* m_domain;
    QLabel* m_greeting;
};

}  // namespace shell
