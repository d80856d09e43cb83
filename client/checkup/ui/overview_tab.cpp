/*
 * Builds the overview tab and keeps its time-since-check-up count. Before a check-up the headline
 * shows m_days over its blanks; show_checked_up switches to the good state once, and start_count
 * restarts m_count at one minute. 时钟8 adds a minute per tick up to 60, then hands over to 时钟9,
 * which counts minutes in the hidden m_minutes and adds an hour to m_count every 60 of them. Each
 * new count is written under section 体验时间 when a config is given.
 */
#include "client/checkup/ui/overview_tab.h"

#include "client/checkup/ui/text_look.h"
#include "client/settings/config_file.h"
#include "client/ui/artwork.h"
#include "client/ui/keyboard.h"
#include "client/ui/placement.h"
#include "client/ui/png_control.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace checkup {

namespace {

// Both clocks fire every minute; the hour clock gets its hours by counting its own ticks.
constexpr int kMinuteMs = 60000;
const char* const kSection = "体验时间";
const QString kGoodState = QStringLiteral("体检良好");
const QString kMinutesAgo = QStringLiteral("上次体检时间是   分钟前");
const QString kHoursAgo = QStringLiteral("上次体验时间是   小时前");

// Counts are kept as label captions and read back as numbers.
int count_of(const QLabel* label)
{
    // A caption that is not a number reads as 0, which is what QString::toInt returns on failure.
    return label->text().toInt();
}

}  // namespace

OverviewTab::OverviewTab(settings::ConfigFile* config, QWidget* parent)
    : QWidget(parent), m_config(config)
{
    setObjectName(QStringLiteral("检测体验"));

    m_computer = ui::add<QLabel>(this, "电脑图", {40, 60, 180, 150});
    m_computer->setAlignment(Qt::AlignCenter);
    m_computer->setPixmap(ui::art::pixmap(ui::art::computer_warning));

    m_computer_state = new QLabel(QStringLiteral("电脑橙警告"), this);
    m_computer_state->setObjectName(QStringLiteral("电脑UI"));
    m_computer_state->hide();

    m_state = add_label("体验标签", QStringLiteral("没有体验"), {250, 60, 300, 32}, 22);
    m_headline = add_label("体验标语", QStringLiteral("您的网站已经    天没有体检 ,建议立即体检！"),
                           {250, 104, 390, 26}, 16);
    m_days = add_number("透明标签3", 16);
    // Covers the four spaces after 您的网站已经 in the headline, measured in the headline's font.
    place_in_gap(m_days, m_headline, QStringLiteral("您的网站已经"), QStringLiteral("    "));
    m_hint = add_label("体验提示", QStringLiteral("建议您每天坚持网站的体检 ,随时关注您的网站"),
                       {250, 140, 390, 22}, 13);
    m_count = add_number("体验时间差", 13);
    // m_count sits over the blanks after 上次体检时间是; it stays hidden until show_checked_up puts
    // kMinutesAgo into the hint under it.
    place_in_gap(m_count, m_hint, QStringLiteral("上次体检时间是"), QStringLiteral("   "));
    m_count->hide();
    m_minutes = add_number("分钟标签", 12);
    m_minutes->hide();

    set_text_colour(m_state, QColor(0x15, 0x65, 0xC0));
    m_state->setFont(bold_pixel_font(22));
    set_text_colour(m_days, QColor(0xFB, 0x8C, 0x00));
    m_days->setFont(bold_pixel_font(16));
    set_text_colour(m_count, QColor(0xFB, 0x8C, 0x00));
    m_count->setFont(bold_pixel_font(13));
    set_text_colour(m_hint, QColor(0x61, 0x61, 0x61));

    m_check_now = ui::add<QPushButton>(this, "按钮_立即体检", {250, 190, 183, 73});
    m_check_now->setCursor(Qt::PointingHandCursor);
    m_check_now->setToolTip(QStringLiteral("立即体检"));
    ui::take_keyboard(m_check_now);
    ui::PngControl binder;
    binder.attach(m_check_now);
    binder.set_pictures(ui::art::image(ui::art::check_now),
                        ui::art::image(ui::art::check_now_hover),
                        ui::art::image(ui::art::check_now_down), {});

    m_minute_clock = new QTimer(this);
    m_minute_clock->setObjectName(QStringLiteral("时钟8"));
    connect(m_minute_clock, &QTimer::timeout, this, &OverviewTab::minute_tick);
    m_hour_clock = new QTimer(this);
    m_hour_clock->setObjectName(QStringLiteral("时钟9"));
    connect(m_hour_clock, &QTimer::timeout, this, &OverviewTab::hour_tick);
}

QLabel* OverviewTab::add_label(const char* name, const QString& caption, const QRect& rect,
                               int pixels)
{
    auto* label = ui::add<QLabel>(this, name, rect, caption);
    label->setFont(pixel_font(pixels));
    return label;
}

QLabel* OverviewTab::add_number(const char* name, int pixels)
{
    auto* label = new QLabel(QStringLiteral("1"), this);
    label->setObjectName(QString::fromUtf8(name));
    label->setFont(pixel_font(pixels));
    return label;
}

// A number sits over the blanks its line leaves for it.
void OverviewTab::place_in_gap(QLabel* number, const QLabel* line, const QString& before,
                               const QString& gap)
{
    const QFontMetrics line_metrics(line->font());
    // For example, a line at x 250 whose prefix measures 96 pixels puts the number at x 346, as
    // wide as the gap but never narrower than 16.
    const int x = line->x() + line_metrics.horizontalAdvance(before);
    const int width = std::max(line_metrics.horizontalAdvance(gap), 16);
    number->setGeometry(x, line->y(), width, line->height());
    number->setAlignment(Qt::AlignCenter);
}

void OverviewTab::show_checked_up()
{
    // The good state is the marker: once set, later calls return here and change nothing.
    if (m_state->text() == kGoodState)
        return;
    show_safe_computer();
    m_days->hide();
    m_count->show();
    m_state->setText(kGoodState);
    m_headline->setText(QStringLiteral("请继续保持每天体检的习惯 ！"));
    m_hint->setText(kMinutesAgo);
}

void OverviewTab::start_count()
{
    m_count->setText(QStringLiteral("1"));
    // A new check-up restarts the count in minutes; the hour clock of an
    // earlier one would otherwise keep adding hours to it.
    m_hour_clock->stop();
    m_minutes->setText(QStringLiteral("1"));
    // Before show_checked_up the hint keeps its first caption, so the minute line is only put back
    // in the good state, for instance after an hour line.
    if (m_state->text() == kGoodState)
        m_hint->setText(kMinutesAgo);
    m_minute_clock->start(kMinuteMs);
}

void OverviewTab::minute_tick()
{
    // Starting from 1, the count is written as 2 to 60 on the next 59 ticks; the tick that finds
    // 60 turns the line into hours, with the count back at 1.
    if (m_count->text() != QStringLiteral("60")) {
        const int minutes = count_of(m_count) + 1;
        m_count->setText(QString::number(minutes));
        write_count("分钟差", minutes);
        show_safe_computer();
        return;
    }
    show_safe_computer();
    m_count->setText(QStringLiteral("1"));
    m_hint->setText(kHoursAgo);
    m_minute_clock->stop();
    // The minute clock stops here, so after the hand-over only the hour clock runs until
    // start_count.
    m_hour_clock->start(kMinuteMs);
    write_count("小时差", 1);
}

void OverviewTab::hour_tick()
{
    // m_minutes starts at 1 from start_count; reaching 60 takes 59 ticks and the next tick resets
    // it and adds an hour, so each hour takes 60 ticks.
    if (m_minutes->text() != QStringLiteral("60")) {
        const int minutes = count_of(m_minutes) + 1;
        m_minutes->setText(QString::number(minutes));
        // The key 分钟差 then holds the minutes within the current hour, not the total.
        write_count("分钟差", minutes);
        return;
    }
    m_minutes->setText(QStringLiteral("1"));
    const int hours = count_of(m_count) + 1;
    m_count->setText(QString::number(hours));
    write_count("小时差", hours);
}

void OverviewTab::show_safe_computer()
{
    m_computer->setPixmap(ui::art::pixmap(ui::art::computer_safe));
}

void OverviewTab::write_count(const char* key, int value)
{
    // A failed write is not reported: the count on screen goes on.
    if (m_config)
        m_config->write(kSection, key, std::to_string(value));
}

}  // namespace checkup
