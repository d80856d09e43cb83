/*
 * Builds the frameless main window from fixed rectangles: a background picture, the title strip,
 * the feature row driven by feature_table, a page area with hidden tabs holding nine pages, the
 * status line, and the menus with two timers. Helper objects parented to the window carry the
 * behaviour: SingleInstance, PageSwitch, PageKeys, Startup and SessionStatus. The window itself
 * mostly exposes its parts through accessors. start hands control to Startup, and started focuses
 * the user-name field. Both the close button and the desktop close go through ask_exit, which
 * emits exit_requested(0).
 */
#include "client/shell/main_window.h"

#include "client/account/account_session.h"
#include "client/account/ui/account_panel.h"
#include "client/account/update_check.h"
#include "client/checkup/ui/checkup_page.h"
#include "client/ranking/ui/ranking_page.h"
#include "client/shell/feature_table.h"
#include "client/shell/page_keys.h"
#include "client/shell/page_switch.h"
#include "client/shell/session_status.h"
#include "client/shell/single_instance.h"
#include "client/shell/skin_center.h"
#include "client/shell/skin_table.h"
#include "client/shell/startup.h"
#include "client/shell/window_drag.h"
#include "client/ui/app_context.h"
#include "client/ui/artwork.h"
#include "client/ui/downloads.h"
#include "client/ui/find_control.h"
#include "client/ui/keyboard.h"
#include "client/ui/picture_box.h"
#include "client/ui/placement.h"
#include "client/ui/scaled_picture.h"
#include "client/ui/seams.h"
#include "client/ui/tab_stack.h"
#include "client/workspaces/ui/content_page.h"
#include "client/workspaces/ui/mobile_page.h"
#include "client/workspaces/ui/order_page.h"
#include "client/workspaces/ui/publishing_page.h"
#include "client/workspaces/ui/regional_page.h"
#include "client/workspaces/ui/statistics_page.h"
#include "client/workspaces/ui/wechat_page.h"

#include "platform/platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWebEngineProfile>

namespace shell {
namespace {

// One day; 86,400,000 ms still fits in an int, which QTimer::setInterval takes.
constexpr int kSignInPeriodMs = 86'400'000;
// One hour.
constexpr int kNewsPeriodMs = 3'600'000;

// Object names and captions are UTF-8 literals; this turns them into QString.
QString name(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

using ui::add;

QLabel* add_label(QWidget* parent, const char* object_name, const QString& text, const QRect& rect)
{
    return add<QLabel>(parent, object_name, rect, text);
}

// The tip is used both as the tooltip and as the text handed to take_keyboard.
QPushButton* add_button(QWidget* parent, const char* object_name, const QRect& rect,
                        const QString& tip)
{
    auto* button = add<QPushButton>(parent, object_name, rect);
    button->setToolTip(tip);
    ui::take_keyboard(button, tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// White text stays readable on every skin with a soft shadow under it.
void lift(QWidget* widget)
{
    // Owned by the widget through setGraphicsEffect; a QObject parent would free it twice.
    auto* shadow = new QGraphicsDropShadowEffect;
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 1);
    // Dark blue at alpha 170 of 255, so the shadow stays translucent.
    shadow->setColor(QColor(13, 71, 161, 170));
    widget->setGraphicsEffect(shadow);
}

// A caption under a feature icon is part of its button: a click on it is a
// click on the button (which does nothing while the buttons are disabled).
class CaptionClicks final : public QObject {
public:
    // Parented to the caption, the filter is deleted along with it.
    CaptionClicks(QLabel* caption, QPushButton* button) : QObject(caption), m_button(button)
    {
        caption->installEventFilter(this);
        caption->setCursor(Qt::PointingHandCursor);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto* caption = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Left presses are swallowed so the label sees none; other mouse buttons pass through.
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                return false;
            // As with a push button, releasing outside the caption cancels the click. The release
            // is still consumed.
            if (caption->rect().contains(mouse->position().toPoint()))
                m_button->click();
            return true;
        }
        default: return false;
        }
    }

private:
    QPushButton* m_button;
};

}  // namespace

MainWindow::MainWindow(ui::AppContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_context(context)
{
    setObjectName(QStringLiteral("主窗口"));
    setWindowTitle(QStringLiteral("Varnel智能营销网站"));
    // The application carries the same icon when main() has run: sharing it
    // spares decoding its seven sizes a second time on the way to the window.
    const QIcon application_icon = QApplication::windowIcon();
    setWindowIcon(application_icon.isNull() ? ui::art::application_icon() : application_icon);
    // The window is 624 px high while the background picture covers only the top 600 (kHeight).
    // The strip below shows the palette colour set next.
    setFixedSize(kWidth, kDesignHeight);
    // What shows where the background has no picture.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x15, 0x65, 0xC0));
    setPalette(palette);
    setAutoFillBackground(true);

    m_background = add<ui::PictureBox>(this, "图片框_背景", {0, 0, kWidth, kHeight});
    m_background->set_picture(ui::art::pixmap(ui::art::design_background));

    // Later siblings stack above earlier ones, so the background comes first. PageKeys below
    // searches the finished page area, so all building must precede it.
    build_title_strip();
    build_feature_row();
    build_page_area();
    build_status_line();
    build_menus();

    // The single-instance channel lives in the per-user config folder.
    m_single_instance = new SingleInstance(m_context.config_dir, this);
    connect(m_single_instance, &SingleInstance::show_requested, this,
            [this](quint32, const QByteArray& token) { on_show_requested(token); });
    // PageSwitch must exist before PageKeys, which holds a reference to it.
    m_page_switch = new PageSwitch(*this);
    new PageKeys(*this, *m_page_switch);
    // Every embedded browser and viewer of the client shares this profile.
    ui::save_downloads(QWebEngineProfile::defaultProfile(), this);
    // Created last because start runs it against the completed window.
    m_startup = new Startup(*this);
    connect(this, &MainWindow::started, this, &MainWindow::focus_first_field);
}

MainWindow::~MainWindow() = default;

void MainWindow::build_title_strip()
{
    // The 20 px icon at x 10 overlaps the title label; the title's indent of 26 keeps its text
    // clear of the icon.
    auto* icon = add<QLabel>(this, "", {10, 4, 20, 20});
    icon->setPixmap(ui::scaled_for_display(ui::art::pixmap(ui::art::app_icon), QSize(20, 20)));
    // ask_exit passes this label's text to terminate_process_named, so changing the caption
    // changes which process is ended.
    m_title = add_label(this, "透明标签_标题", QStringLiteral("Quenta " VARNEL_VERSION_TEXT),
                        {10, 2, 262, 24});
    m_title->setProperty("role", QStringLiteral("title"));
    m_title->setIndent(26);
    lift(m_title);
    m_skin_label = add_label(this, "皮肤标签", QStringLiteral("皮肤1"), {672, 0, 40, 24});
    m_skin_label->setProperty("role", QStringLiteral("strip"));
    m_skin_label->setAlignment(Qt::AlignCenter);

    // The skin and menu buttons would share nearly one spot; the skin button
    // sits to the left of the menu so both can be reached.
    auto* skin = add_button(this, "按钮_换皮肤", {783, 0, 27, 25}, QStringLiteral("换肤"));
    // The buttons abut: 783+27=810, 810+27=837, 837+27=864, and the close button ends at 896,
    // inside the 900 px width.
    auto* menu = add_button(this, "按钮_主菜单", {810, 0, 27, 22}, QStringLiteral("主菜单"));
    auto* minimise = add_button(this, "按钮_最小化", {837, 0, 27, 22}, QStringLiteral("最小化"));
    auto* close = add_button(this, "按钮_关闭", {864, 0, 32, 32}, QStringLiteral("关闭"));
    connect(skin, &QPushButton::clicked, this, &MainWindow::open_skin_center);
    // The menu opens at the mouse pointer, not under the button.
    connect(menu, &QPushButton::clicked, this, [this] { m_main_menu->popup(QCursor::pos()); });
    connect(minimise, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(close, &QPushButton::clicked, this, &MainWindow::ask_exit);
}

void MainWindow::build_feature_row()
{
    // Shapes first: they lie behind the buttons and captions.
    for (const FeatureEntry& entry : feature_table()) {
        // Each shape is 80×75 at its highlight point. Only page 0's shape starts visible, matching
        // the page shown first.
        auto* shape = add<QPushButton>(this, entry.highlight, {entry.highlight_at, QSize(80, 75)});
        shape->setFocusPolicy(Qt::NoFocus);
        // It only marks the page shown; its button beside it is what acts.
        shape->setAccessibleName(name(entry.caption));
        shape->setVisible(entry.page == 0);
    }
    for (const FeatureEntry& entry : feature_table()) {
        // The 56 px caption is centred in the 80 px shape: 12+56+12. For 网站体检, highlight x 8 gives
        // a caption from x 20 to 76 at y 84.
        QLabel* caption =
            add_label(this, "", name(entry.caption), {entry.highlight_at.x() + 12, 84, 56, 16});
        caption->setProperty("role", QStringLiteral("caption"));
        caption->setAlignment(Qt::AlignCenter);
        lift(caption);
        QPushButton* button =
            add_button(this, entry.button, {entry.at, QSize(48, 48)}, name(entry.caption));
        new CaptionClicks(caption, button);
    }
}

void MainWindow::build_page_area()
{
    // Spans y 111 to 576. With its tab bar hidden, pages change only from code.
    m_pages = add<QTabWidget>(this, "主窗口选择夹", {0, 111, kWidth, 465});
    m_pages->tabBar()->hide();

    QWidget* stack = ui::tab_stack(m_pages);
    auto* checkup = new checkup::CheckupPage(m_context, stack);
    // The account panel is a child of the checkup page, so it shows only while that page does.
    auto* panel = new account::AccountPanel(m_context, checkup);
    panel->move(650, 0);
    // Index order must match the table's page numbers: index 5 is RankingPage, shown for 全网营销.
    m_page_list = {checkup,
                   new workspaces::ContentPage(m_context, stack),
                   new workspaces::MobilePage(m_context, stack),
                   new workspaces::StatisticsPage(m_context, stack),
                   new workspaces::OrderPage(m_context, stack),
                   new ranking::RankingPage(m_context, stack),
                   new workspaces::PublishingPage(m_context, stack),
                   new workspaces::RegionalPage(m_context, stack),
                   new workspaces::WechatPage(m_context, stack)};
    // The table's pages run 0 to 8 in order, so tab index equals page index. page() and PageKeys,
    // through currentIndex, rely on that.
    for (const FeatureEntry& entry : feature_table())
        m_pages->addTab(m_page_list[entry.page], name(entry.caption));
    // A request from any page re-skins the whole window.
    for (ui::FeaturePage* page : m_page_list)
        connect(page, &ui::FeaturePage::skin_refresh_requested, this, &MainWindow::skin_refresh);
}

void MainWindow::build_status_line()
{
    const auto status_label = [this](const char* object_name, const QString& text,
                                     const QRect& rect) {
        QLabel* label = add_label(this, object_name, text, rect);
        label->setProperty("role", QStringLiteral("status"));
        // The site's name and address come from the account server.
        label->setTextFormat(Qt::PlainText);
        lift(label);
        return label;
    };
    // Converted with an explicit length, so the caption needs no terminating NUL.
    status_label("透明标签_版本",
                 QString::fromUtf8(account::kVersionCaption.data(),
                                   static_cast<qsizetype>(account::kVersionCaption.size())),
                 {29, 579, 190, 18});
    QLabel* site_name =
        status_label("透明标签_网站名称", QStringLiteral("网站名称："), {232, 579, 260, 18});
    QLabel* domain = status_label("透明标签_域名", QStringLiteral("域名："), {503, 579, 190, 18});
    // Empty until filled; it sits 2 px lower than its neighbours.
    QLabel* greeting = status_label("透明标签_登录成功", {}, {701, 581, 150, 18});
    // The three labels are handed to SessionStatus, which is parented to the window.
    new SessionStatus(m_context, site_name, domain, greeting, this);
    // Sits just below the page area (111+465=576) at the same x 650 as the account panel. Its
    // children use coordinates relative to it.
    auto* corner = add<QFrame>(this, "外形框4", {650, 111 + 465, 250, 35});
    auto* picture = add_label(corner, "连接状态", {}, {204, 4, 16, 16});
    picture->setToolTip(QStringLiteral("云端连接状态"));
    QLabel* state = add_label(corner, "云状态", QStringLiteral("连接"), {222, 2, 28, 20});
    state->setProperty("role", QStringLiteral("status"));
    lift(state);
}

void MainWindow::build_menus()
{
    m_main_menu = new QMenu(QStringLiteral("菜单"), this);
    m_main_menu->setObjectName(QStringLiteral("菜单"));
    QAction* settings = m_main_menu->addAction(QStringLiteral("设置"));
    m_main_menu->addSeparator();
    for (const char* item : {"在线帮助", "论坛帮助", "官方网站", "关于我们"})
        m_main_menu->addAction(name(item));
    connect(settings, &QAction::triggered, this, [this] {
        ui::message_box(QStringLiteral("未实现！"), {}, ui::Buttons::Ok, ui::Icon::Information,
                        this);
    });

    // Neither timer is started here; start_timers does that after start-up.
    m_sign_in_timer = new QTimer(this);
    m_sign_in_timer->setObjectName(QStringLiteral("时钟_定时登录"));
    m_sign_in_timer->setInterval(kSignInPeriodMs);
    // The hook is checked on each timeout, so one set after construction is still picked up and an
    // empty one is skipped.
    connect(m_sign_in_timer, &QTimer::timeout, this, [this] {
        if (m_context.hooks.timed_sign_in)
            m_context.hooks.timed_sign_in();
    });
    m_news_timer = new QTimer(this);
    m_news_timer->setObjectName(QStringLiteral("时钟1"));
    m_news_timer->setInterval(kNewsPeriodMs);
    connect(m_news_timer, &QTimer::timeout, this, [this] {
        if (m_context.hooks.reload_news)
            m_context.hooks.reload_news();
    });
    new WindowDrag(this);
}

// Out-of-range indexes, including negatives, give nullptr rather than indexing past the nine
// pages.
ui::FeaturePage* MainWindow::page(int index) const
{
    return index >= 0 && index < static_cast<int>(m_page_list.size()) ? m_page_list[index]
                                                                      : nullptr;
}

SkinCenter* MainWindow::skin_center() const
{
    // The QPointer reads nullptr once the skin center has been deleted.
    return m_skin_center.data();
}

void MainWindow::start()
{
    m_startup->run();
}

void MainWindow::skin_refresh()
{
    shell::skin_refresh(this, m_binder);
}

quint32 MainWindow::window_id()
{
    // winId is cast to 32 bits; on platforms with wider ids the high bits are dropped.
    return static_cast<quint32>(winId());
}

void MainWindow::focus_first_field()
{
    // Nobody signed in: the first thing to type is the user name.
    if (m_context.session && m_context.session->signed_in())
        return;
    if (auto* user_name = ui::find_control(this, QStringLiteral("编辑框_用户名")))
        user_name->setFocus(Qt::OtherFocusReason);
}

void MainWindow::start_timers()
{
    m_sign_in_timer->start();
    m_news_timer->start();
}

void MainWindow::ask_exit()
{
    // Any answer other than Yes, including closing the box, keeps the client running.
    if (ui::message_box(QStringLiteral("您确认要退出吗？"), QStringLiteral("温馨提示："),
                        ui::Buttons::YesNo, ui::Icon::Exclamation, this) != ui::Answer::Yes)
        return;
    // The title caption names a companion process that leaves with the client.
    platform::terminate_process_named(m_title->text().toStdString());
    Q_EMIT exit_requested(0);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The close is always refused here; the client ends only through exit_requested.
    event->ignore();
    ask_exit();
}

void MainWindow::open_skin_center()
{
    // Only one skin center at a time. After it is deleted the QPointer clears, and the next click
    // opens a new one.
    if (m_skin_center)
        return;
    m_skin_center = new SkinCenter(*this);
    m_skin_center->show();
}

// A second start asked: this window comes back whatever id the second one
// read, since the published id may name a native window since replaced.
void MainWindow::on_show_requested(const QByteArray& activation_token)
{
    // Wayland grants the focus only with the token the desktop gave that
    // start; Qt's platform plugin takes it from here when activating.
    if (!activation_token.isEmpty() && QGuiApplication::platformName().startsWith(u"wayland"))
        qputenv("XDG_ACTIVATION_TOKEN", activation_token);
    // Clears only the minimised flag and keeps any other state bits, such as maximised, before
    // activating.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    showNormal();
    raise();
    activateWindow();
}

}  // namespace shell
