/*
 * Builds the account panel's widgets at fixed positions and switches between its signed-out and
 * signed-in faces. The constructor builds the sign-in form, the details frame and the
 * recommendation strip, with the last two hidden. It then places the news pane and creates the
 * SessionController, which calls the show_* and hide_* methods as the session changes. The panel
 * itself only acts on the remember and auto-login boxes, the company label and the sign-out label;
 * sign-in and sign-out requests leave it as signals.
 */
#include "client/account/ui/account_panel.h"

#include "client/account/account_session.h"
#include "client/account/company_caption.h"
#include "client/account/service_period.h"
#include "client/account/sign_in_protocol.h"
#include "client/account/ui/news_pane.h"
#include "client/account/ui/session_controller.h"
#include "client/settings/credentials.h"
#include "client/ui/app_context.h"
#include "client/ui/artwork.h"
#include "client/ui/keyboard.h"
#include "client/ui/placement.h"
#include "client/ui/plain_text.h"
#include "client/ui/seams.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QToolButton>

#include <utility>

namespace account {
namespace {

using ui::add;

// Wraps ui::add for labels; the template lets the name be either a string literal or a QString
// built at run time, as the recommendation captions need.
template <typename Name>
QLabel* add_label(QWidget* parent, const Name& name, const QString& text, const QRect& rect)
{
    auto* label = add<QLabel>(parent, name, rect, text);
    // The panel's texts are the account's, from the account server.
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

enum class Weight { Normal, Bold };

// Replaces only the pixel size and the bold flag and keeps the widget's other font settings; the
// default weight turns off any bold.
void set_pixel_size(QWidget* widget, int pixels, Weight weight = Weight::Normal)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setBold(weight == Weight::Bold);
    widget->setFont(font);
}

// A window region of the widget's own size with 5 × 5 corner ellipses.
void round_corners(QWidget* widget)
{
    // The fill bar can be 0 pixels wide, and with no area to shape the mask is cleared instead of
    // being set.
    if (widget->width() <= 0 || widget->height() <= 0) {
        widget->clearMask();
        return;
    }
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, widget->width(), widget->height()), 2.5, 2.5);
    widget->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

QString from_utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

AccountPanel::AccountPanel(ui::AppContext& context, QWidget* parent)
    : QFrame(parent), m_context(context)
{
    setObjectName(QStringLiteral("外形框1"));
    // The 465-pixel height holds the form or details at the top, the recommendations from y 118,
    // and the news from y 225 down to 465.
    resize(251, 465);

    // Build order matters for stacking: later siblings draw over earlier ones, so the
    // recommendation strip and signed-out picture lie above the form and details, and the news
    // pane lies above them all.
    build_form();
    build_details();
    build_recommendations();

    m_news = new NewsPane(this);
    // Inside the panel: a wider pane would cut the news dates at its right edge.
    m_news->setGeometry(0, 225, 251, 240);

    // The controller is created last, after every widget it reaches through the panel's getters
    // exists; its QObject parent makes the panel its owner.
    m_controller = new SessionController(context, this);
}

void AccountPanel::build_form()
{
    m_form = add<QFrame>(this, "外形框2", {0, 0, 254, 153});
    QLabel* user_label =
        add_label(m_form, "透明标签2", QStringLiteral("用户名："), {22, 25, 48, 19});
    auto* user_frame = add<QFrame>(m_form, "外形框_用户名", {76, 21, 152, 24});
    m_user_name = add<QLineEdit>(user_frame, "编辑框_用户名", {1, 1, 149, 20});

    QLabel* password_label =
        add_label(m_form, "透明标签4", QStringLiteral("密码："), {24, 56, 48, 19});
    auto* password_frame = add<QFrame>(m_form, "外形框_密码", {76, 54, 152, 24});
    m_password = add<QLineEdit>(password_frame, "编辑框_密码", {2, 6, 147, 15});
    m_password->setEchoMode(QLineEdit::Password);
    // The frames between label and field hide the buddy from screen
    // readers, which look for it beside the field: the name is given too.
    const std::pair<QLabel*, QLineEdit*> fields[] = {{user_label, m_user_name},
                                                     {password_label, m_password}};
    for (const auto& [label, field] : fields) {
        label->setBuddy(field);
        // chopped(1) drops the trailing full-width colon, so the accessible names are 用户名 and 密码.
        field->setAccessibleName(label->text().chopped(1));
    }

    m_remember =
        add<QCheckBox>(m_form, "选择框_记住密码", {47, 88, 80, 16}, QStringLiteral("记住密码"));
    m_auto_login =
        add<QCheckBox>(m_form, "选择框_自动登录", {137, 88, 80, 16}, QStringLiteral("自动登录"));

    m_sign_in = add<QPushButton>(m_form, "按钮_登录", {46, 115, 61, 27}, QStringLiteral("登录"));
    m_register = add<QPushButton>(m_form, "按钮_注册", {152, 115, 61, 27}, QStringLiteral("注册"));

    // clicked, not toggled: only the user's own clicks write config.ini;
    // the start-up restore ticks the boxes without writing.
    ui::take_keyboard(m_sign_in);
    ui::take_keyboard(m_register);

    connect(m_remember, &QCheckBox::clicked, this, &AccountPanel::on_remember_clicked);
    connect(m_auto_login, &QCheckBox::clicked, this, &AccountPanel::on_auto_login_clicked);
    // The panel does not sign in by itself; the SessionController it owns listens for this
    // argument-less signal.
    connect(m_sign_in, &QPushButton::clicked, this, &AccountPanel::sign_in_requested);
    // Enter signs in from the password box only: in the user-name box it
    // would send a half-filled form.
    connect(m_password, &QLineEdit::returnPressed, this, &AccountPanel::sign_in_requested);
    connect(m_register, &QPushButton::clicked, this,
            [this] { ui::open_url(QString::fromStdString(register_url(m_context.endpoints))); });
}

void AccountPanel::build_details()
{
    // The details frame covers nearly the same rectangle as the form, so one replaces the other;
    // it stays hidden until show_details.
    m_details = add<QFrame>(this, "外形框_用户信息", {0, 1, 254, 161});

    m_badge = add_label(m_details, "图片框_等级", {}, {11, 14, 60, 60});
    m_badge->setScaledContents(true);
    m_user_label = add_label(m_details, "透明标签_用户名", {}, {80, 17, 102, 15});
    set_pixel_size(m_user_label, 12, Weight::Bold);
    m_company = add_label(m_details, "透明标签_公司名称", {}, {77, 41, 169, 14});
    set_pixel_size(m_company, 12);
    m_company->setCursor(Qt::PointingHandCursor);
    // Neither label has a click signal, so the panel's eventFilter turns a left press on either of
    // them into an action.
    m_company->installEventFilter(this);
    add_label(m_details, "透明标签5", {}, {109, 54, 80, 8});

    // The ground bar is always the full kPeriodBarWidth; the fill on top starts 0 wide and
    // show_period widens it, at most to the same 150 pixels.
    m_bar_ground = add<QLabel>(m_details, "标签3", {78, 66, kPeriodBarWidth, 9});
    m_bar_ground->setStyleSheet(QStringLiteral("background-color: #E0E0E0;"));
    round_corners(m_bar_ground);
    m_bar_fill = add<QLabel>(m_details, "标签5", {78, 66, 0, 9});
    m_bar_fill->setStyleSheet(QStringLiteral("background-color: rgb(101, 191, 5);"));
    m_days = add_label(m_details, "透明标签6", {}, {105, 65, 100, 10});
    set_pixel_size(m_days, 9);
    m_days->setAlignment(Qt::AlignCenter);

    // The small button opens a one-item menu, while the 注销 label beside it signs out directly on a
    // left press.
    m_sign_out = add<QPushButton>(m_details, "按钮_注销", {231, -1, 20, 20});
    m_sign_out->setToolTip(QStringLiteral("注销"));
    ui::take_keyboard(m_sign_out);
    m_sign_out_label = add_label(m_details, "透明标签7", QStringLiteral("注销"), {191, 16, 24, 16});
    m_sign_out_label->setCursor(Qt::PointingHandCursor);
    m_sign_out_label->installEventFilter(this);
    add_label(m_details, "透明标签8", QStringLiteral("软件推荐"), {18, 87, 52, 24});

    // The menu pops up at QCursor::pos, which is where the click happened, rather than under the
    // button.
    m_user_menu = new QMenu(this);
    m_user_menu->setObjectName(QStringLiteral("用户"));
    QAction* sign_out = m_user_menu->addAction(QStringLiteral("注销"));
    connect(sign_out, &QAction::triggered, this, &AccountPanel::sign_out_requested);
    connect(m_sign_out, &QPushButton::clicked, this,
            [this] { m_user_menu->popup(QCursor::pos()); });

    m_details->hide();
}

void AccountPanel::build_recommendations()
{
    m_recommend = add_label(this, "图片框4", {}, {-1, 118, 250, 100});
    // The captions serve as both tooltips and label texts; the buttons are 76 pixels apart, so
    // they start at x 27, 103 and 179.
    static const char* const captions[3] = {"智能建站", "营销助手", "移动名片"};
    for (int i = 0; i < 3; ++i) {
        auto* button = add<QToolButton>(m_recommend, QStringLiteral("图形按钮%1").arg(i + 1),
                                        {27 + i * 76, 24, 48, 48});
        button->setIconSize(QSize(48, 48));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(QString::fromUtf8(captions[i]));
        ui::take_keyboard(button);
        button->setStyleSheet(QStringLiteral("QToolButton:focus { border: 2px solid rgba(255, 255, "
                                             "255, 230); border-radius: 4px; }"));
        // All three buttons open the same address, the service site's root, which is read from the
        // endpoints at click time.
        connect(button, &QToolButton::clicked, this, [this] {
            ui::open_url(
                QString::fromStdString(web::Endpoints::base(m_context.endpoints.service_site)));
        });
        m_recommend_buttons[i] = button;
        QLabel* caption = add_label(m_recommend, QStringLiteral("透明标签_推荐%1").arg(i + 1),
                                    QString::fromUtf8(captions[i]), {13 + i * 76, 74, 76, 16});
        caption->setAlignment(Qt::AlignCenter);
        set_pixel_size(caption, 12);
    }
    m_recommend->hide();

    // Shown while nobody is signed in, in the room between the form and the
    // news, at the picture's own proportions.
    m_signed_out_picture = add_label(this, "图片框6", {}, {35, 153, 180, 72});
    m_signed_out_picture->setScaledContents(true);
    m_signed_out_picture->setPixmap(ui::art::pixmap(ui::art::signed_out_panel));
}

void AccountPanel::show_edition(int edition)
{
    // Indexed by edition - 1, so edition 1 gives badge_basic and 3 gives badge_premium; the range
    // check below keeps the index within 0..2.
    static const char* const badges[3] = {ui::art::badge_basic, ui::art::badge_standard,
                                          ui::art::badge_premium};
    if (edition < 1 || edition > 3)
        return;
    m_badge->setPixmap(ui::art::pixmap(badges[edition - 1]));
    m_badge->setToolTip(QString::fromStdString(edition_name(edition)));
}

void AccountPanel::show_period(const ServicePeriod& period)
{
    // The width is the precomputed bar_width, so for example percent 40 gives 60 pixels; a
    // zero-width fill is also hidden.
    m_bar_fill->resize(period.bar_width, m_bar_fill->height());
    m_bar_fill->setVisible(period.bar_width > 0);
    // Each mask is cut to the widget's size at the moment it is set, so the fill's mask must be
    // redone after its new width.
    round_corners(m_bar_ground);
    round_corners(m_bar_fill);
    m_days->setText(QString::fromStdString(period.caption));
    m_days->setToolTip(QString::fromStdString(period.tooltip));
    m_days->raise();
}

void AccountPanel::show_details(const QString& user_name, const QString& web_name)
{
    m_details->show();
    m_details->raise();
    // Covered by the details: out of the Tab order as well as out of sight.
    m_form->hide();
    m_user_label->setText(user_name);
    // company_caption works on the name as UTF-8 bytes and its cut result is turned back into a
    // QString; the tooltip keeps the full name.
    m_company->setText(from_utf8(company_caption(web_name.toStdString())));
    m_company->setToolTip(ui::plain_tool_tip(web_name));
}

void AccountPanel::hide_details()
{
    m_details->hide();
    m_form->show();
}

void AccountPanel::give_recommendation_pictures()
{
    static const char* const pictures[3] = {ui::art::recommend_1, ui::art::recommend_2,
                                            ui::art::recommend_3};
    for (int i = 0; i < 3; ++i)
        m_recommend_buttons[i]->setIcon(QIcon(ui::art::pixmap(pictures[i])));
}

void AccountPanel::show_recommendations()
{
    // The picture is reloaded on every show, and the strip is raised over the details frame that
    // it overlaps.
    m_recommend->setPixmap(ui::art::pixmap(ui::art::recommend_panel));
    m_recommend->show();
    m_recommend->raise();
    m_signed_out_picture->hide();
}

void AccountPanel::show_signed_out_picture()
{
    m_recommend->hide();
    m_signed_out_picture->show();
}

bool AccountPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Only left presses are taken; other buttons and other events on the watched labels go on to
    // QFrame's default handling.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == m_sign_out_label) {
            Q_EMIT sign_out_requested();
            return true;
        }
        if (watched == m_company) {
            // Opens nothing when there is no session or the site address is empty, but the press
            // is consumed either way.
            if (m_context.session && !m_context.session->record().site_url.empty())
                ui::open_url(QString::fromStdString(m_context.session->record().site_url));
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

void AccountPanel::on_remember_clicked(bool ticked)
{
    if (m_context.config)
        settings::remember_password_clicked(*m_context.config, ticked);
}

void AccountPanel::on_auto_login_clicked(bool ticked)
{
    if (m_context.config)
        settings::auto_login_clicked(*m_context.config, ticked);
    // Automatic sign-in needs the password, so it pins remember-password on.
    m_remember->setChecked(ticked);
    m_remember->setEnabled(!ticked);
}

}  // namespace account
