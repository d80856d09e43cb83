/*
 * Builds the scan tab: a status line with its look picture, a progress track with percentage,
 * three buttons, and a two-part report whose labels all start hidden. Progress is the x offset of
 * the grey cover 图片框_进度条 inside 进度框; moving it right uncovers the green bar beneath. Report
 * controls are found again by object name through control(), so groups and value fields are tables
 * of names: show_results fills the values from a CheckupRecord, reveal shows one group, and
 * hide_report and hide_for_rerun hide them again.
 */
#include "client/checkup/ui/scan_tab.h"

#include "client/checkup/ui/text_look.h"
#include "client/ui/artwork.h"
#include "client/ui/keyboard.h"
#include "client/ui/placement.h"
#include "client/ui/png_control.h"
#include "client/ui/scaled_picture.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <span>

namespace checkup {

namespace {

using ui::add;

// The cover is drawn 1 pixel in from the top and bottom, so the grey bar is 12 pixels high in a
// 14-pixel track.
constexpr int kBarHeight = 14;
const QColor kStatusGreen(128, 224, 0);
const QColor kCaptionColour(0x42, 0x42, 0x42);
const QColor kValueColour(0x15, 0x65, 0xC0);

// The part of the track still to go: a grey rounded bar that the scan
// pushes out of the frame, uncovering the green bar beneath.
QPixmap track_cover()
{
    // As wide as the frame: at x = kProgressEnd it lies wholly outside the frame, which clips it,
    // and the green bar shows in full.
    QPixmap cover(kProgressEnd, kBarHeight);
    cover.fill(Qt::transparent);
    QPainter painter(&cover);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 1, kProgressEnd, kBarHeight - 2), 6, 6);
    painter.fillPath(path, QColor(0xE0, 0xE0, 0xE0));
    return cover;
}

QPixmap look_picture(ScanTab::Look look)
{
    // Idle and any value outside the enum fall through to the idle picture.
    switch (look) {
    case ScanTab::Look::Running: return ui::art::pixmap(ui::art::checkup_running);
    case ScanTab::Look::Finished: return ui::art::pixmap(ui::art::checkup_done);
    case ScanTab::Look::Idle: break;
    }
    return ui::art::pixmap(ui::art::checkup_idle);
}

// The value labels in the order their "获取失败" is checked.
struct ValueField {
    const char* label;
    // A member pointer, so one table drives both filling and blanking the values.
    std::string CheckupRecord::*field;
};
// Each name must be a QLabel made by add_value, since show_results and hide_report cast what
// control() finds.
constexpr ValueField kValueFields[] = {
    {"标签_站内链1", &CheckupRecord::home_internal_links},
    {"标签_反链1", &CheckupRecord::backlinks},
    {"标签_出站链接1", &CheckupRecord::outbound_links},
    {"标签_百度权重1", &CheckupRecord::baidu_weight},
    {"标签_收录情况1", &CheckupRecord::index_counts},
    {"标签_域名IP1", &CheckupRecord::ip_address},
    {"标签_备案信息1", &CheckupRecord::icp_record},
    {"标签_创建时间1", &CheckupRecord::created},
    {"标签_域名年龄1", &CheckupRecord::domain_age_text},
    {"标签_到期时间1", &CheckupRecord::expires},
};

}  // namespace

ScanTab::ScanTab(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("扫描界面"));
    build_status_line();
    build_progress();
    build_buttons();
    // The report, hidden until the scan reveals it: ticks at x 28, a
    // separator in the left margin of each group, captions at 48 and 246.
    build_seo_report();
    build_domain_report();
}

void ScanTab::build_status_line()
{
    m_look = add<QLabel>(this, "图片框3", {28, 16, 48, 48});
    // Called once m_look exists, so the idle picture is there from the start.
    set_look(Look::Idle);

    m_status = add<QLabel>(this, "体验主提示", {90, 16, 400, 24},
                           QStringLiteral("正在检测，请耐心等候......"));
    m_status->setFont(bold_pixel_font(14));
    set_status_colour(kStatusGreen);
}

void ScanTab::build_progress()
{
    auto* frame = add<QWidget>(this, "进度框", {90, 48, kProgressEnd, kBarHeight});
    // The green fill under the cover; made before m_bar, so m_bar is stacked above it.
    auto* fill = add<QLabel>(frame, "", {0, 0, kProgressEnd, kBarHeight});
    fill->setPixmap(ui::art::pixmap(ui::art::checkup_progress));
    m_bar = add<QLabel>(frame, "图片框_进度条", {0, 0, kProgressEnd, kBarHeight});
    m_bar->setPixmap(track_cover());

    m_percent = add<QLabel>(this, "进度百分比", {498, 44, 48, 22}, QStringLiteral("0%"));
    m_percent->setFont(bold_pixel_font(14));
    set_text_colour(m_percent, kValueColour);
}

void ScanTab::build_buttons()
{
    // All three buttons share x 552 and an 80 by 30 size; only y tells them apart.
    const auto make_button = [this](const char* name, const QString& caption, int y) {
        auto* button = add<QPushButton>(this, name, {552, y, 80, 30}, caption);
        button->setCursor(Qt::PointingHandCursor);
        ui::take_keyboard(button);
        return button;
    };
    // 按钮_完成 takes the place of 按钮_取消; 按钮_体检 is shown together
    // with either of them, so it sits below where it cannot be covered.
    m_scan = make_button("按钮_体检", QStringLiteral("体检"), 66);
    m_cancel = make_button("按钮_取消", QStringLiteral("取消"), 30);
    m_cancel->hide();
    m_done = make_button("按钮_完成", QStringLiteral("完成"), 30);
    m_done->hide();

    // A hidden label whose text CheckupPage compares with 取消 and sets on cancel; it starts empty.
    m_cancel_mark = new QLabel(this);
    m_cancel_mark->setObjectName(QStringLiteral("取消标签"));
    m_cancel_mark->hide();
}

void ScanTab::build_seo_report()
{
    add_picture_button("对勾1", ui::art::tick, {28, 94});
    add_heading("标签_百度权重", QStringLiteral("【SEO信息】"), {48, 88, 160, 24});
    add_picture_button("分割1", ui::art::separator, {8, 119});
    add_picture_button("对勾2", ui::art::tick, {28, 126});
    add_caption("故障1", QStringLiteral("百度权重："), {48, 121, 80, 22});
    // Value labels begin 80 pixels right of their captions, at x 128 and 326.
    add_value("标签_百度权重1", {128, 120, 110, 24});
    add_caption("标签_站内链", QStringLiteral("首页内链："), {246, 121, 80, 22});
    add_value("标签_站内链1", {326, 120, 150, 24});
    add_caption("标签_反链", QStringLiteral("反链数："), {48, 151, 80, 22});
    add_value("标签_反链1", {128, 150, 110, 24});
    add_caption("标签_出站链接", QStringLiteral("出站链接："), {246, 151, 80, 22});
    add_value("标签_出站链接1", {326, 150, 150, 24});
    add_picture_button("分割2", ui::art::separator, {8, 181});
    add_picture_button("对勾3", ui::art::tick, {28, 188});
    add_caption("标签_收录情况", QStringLiteral("收录情况："), {48, 183, 80, 22});
    add_value("标签_收录情况1", {128, 182, 500, 24});
}

void ScanTab::build_domain_report()
{
    add_heading("标签_域名信息", QStringLiteral("【域名信息】"), {48, 224, 160, 24});
    add_picture_button("分割3", ui::art::separator_alt, {8, 257});
    add_picture_button("对勾4", ui::art::tick, {28, 264});
    add_caption("标签_域名IP", QStringLiteral("域名IP："), {48, 259, 80, 22});
    add_value("标签_域名IP1", {128, 258, 110, 24});
    add_caption("标签_域名年龄", QStringLiteral("域名年龄："), {246, 259, 80, 22});
    add_value("标签_域名年龄1", {326, 258, 200, 24});
    add_caption("标签_备案信息", QStringLiteral("备案信息："), {48, 289, 80, 22});
    add_value("标签_备案信息1", {128, 288, 400, 24});
    add_picture_button("分割4", ui::art::separator, {8, 321});
    add_picture_button("对勾5", ui::art::tick, {28, 328});
    add_caption("标签_创建时间", QStringLiteral("创建时间："), {48, 323, 80, 22});
    add_value("标签_创建时间1", {128, 322, 110, 24});
    add_caption("标签_到期时间", QStringLiteral("到期时间："), {246, 323, 80, 22});
    add_value("标签_到期时间1", {326, 322, 200, 24});
}

void ScanTab::add_report_label(const char* name, const QString& caption, const QRect& rect,
                               const QFont& font, const QColor& colour)
{
    auto* label = add<QLabel>(this, name, rect, caption);
    label->setFont(font);
    set_text_colour(label, colour);
    // Values are cut out of the statistics site's pages.
    label->setTextFormat(Qt::PlainText);
    // Every report label starts hidden; reveal() brings them in group by group.
    label->hide();
}

void ScanTab::add_heading(const char* name, const QString& caption, const QRect& rect)
{
    add_report_label(name, caption, rect, bold_pixel_font(14), kCaptionColour);
}

void ScanTab::add_caption(const char* name, const QString& caption, const QRect& rect)
{
    add_report_label(name, caption, rect, pixel_font(12), kCaptionColour);
}

void ScanTab::add_value(const char* name, const QRect& rect)
{
    // Numbers stand out a size larger than their captions.
    add_report_label(name, {}, rect, bold_pixel_font(14), kValueColour);
}

QPushButton* ScanTab::add_picture_button(const char* name, const char* picture, QPoint at)
{
    const QImage image = ui::art::image(picture);
    // A picture that fails to load still gets a 14 by 14 button, so the layout keeps its place.
    auto* button =
        add<QPushButton>(this, name, {at, image.isNull() ? QSize(14, 14) : ui::layout_size(image)});
    button->setFocusPolicy(Qt::NoFocus);
    // Marks of the report, not actions: said as what they show.
    button->setAccessibleName(picture == ui::art::tick ? QStringLiteral("已检测")
                                                       : QStringLiteral("分隔线"));
    ui::PngControl binder;
    binder.attach(button);
    binder.set_pictures(image, {}, {}, {});
    button->hide();
    return button;
}

QWidget* ScanTab::control(const char* name) const
{
    // Only direct children are searched, which every report control is; an unknown name gives
    // null.
    return findChild<QWidget*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
}

void ScanTab::show_named(std::span<const char* const> names)
{
    // Names with no control are skipped.
    for (const char* name : names) {
        if (QWidget* widget = control(name))
            widget->show();
    }
}

int ScanTab::position() const
{
    // The cover's offset in the frame is the progress: 0 at the start, kProgressEnd when the green
    // bar is uncovered.
    return m_bar->x();
}

void ScanTab::set_position(int position)
{
    m_bar->move(position, 0);
    // The percentage is derived from the same offset, so bar and text cannot disagree.
    m_percent->setText(QString::fromStdString(percent_text(position)));
}

void ScanTab::set_look(Look look)
{
    m_look->setPixmap(look_picture(look));
}

void ScanTab::set_status(const QString& text)
{
    m_status->setText(text);
}

void ScanTab::set_status_colour(const QColor& colour)
{
    set_text_colour(m_status, colour);
}

void ScanTab::show_results(const CheckupRecord& record)
{
    // The first pass copies every field; the second marks what stayed empty. A record with an
    // empty backlinks field, for instance, shows 获取失败 in 标签_反链1. Texts change even for labels
    // still hidden.
    for (const ValueField& value : kValueFields)
        static_cast<QLabel*>(control(value.label))
            ->setText(QString::fromStdString(record.*value.field));
    for (const ValueField& value : kValueFields) {
        auto* label = static_cast<QLabel*>(control(value.label));
        if (label->text().isEmpty())
            label->setText(QStringLiteral("获取失败"));
    }
}

namespace {

// The controls each group of the report brings into view.
std::span<const char* const> controls_of(RevealGroup group)
{
    // 标签_百度权重1 comes in with the heading, one step ahead of its caption 故障1, which arrives with
    // the links.
    static constexpr const char* seo_heading[] = {"标签_百度权重", "标签_百度权重1"};
    static constexpr const char* links[] = {"故障1",       "分割1",         "对勾2",
                                            "标签_站内链", "标签_站内链1",  "标签_反链",
                                            "标签_反链1",  "标签_出站链接", "标签_出站链接1"};
    static constexpr const char* index_counts[] = {"分割2", "对勾3", "标签_收录情况",
                                                   "标签_收录情况1"};
    static constexpr const char* domain_info[] = {
        "标签_域名信息", "标签_域名IP",    "标签_域名IP1", "标签_域名年龄", "标签_域名年龄1",
        "标签_备案信息", "标签_备案信息1", "对勾4",        "分割3"};
    static constexpr const char* domain_dates[] = {
        "分割4", "标签_创建时间", "标签_创建时间1", "标签_到期时间", "标签_到期时间1", "对勾5"};
    switch (group) {
    case RevealGroup::SeoHeading: return seo_heading;
    case RevealGroup::Links: return links;
    case RevealGroup::IndexCounts: return index_counts;
    case RevealGroup::DomainInfo: return domain_info;
    case RevealGroup::DomainDates: return domain_dates;
    // Finished and None show nothing; on Finished CheckupPage ends the scan instead.
    case RevealGroup::Finished:
    case RevealGroup::None: break;
    }
    return {};
}

}  // namespace

void ScanTab::reveal(RevealGroup group)
{
    show_named(controls_of(group));
}

void ScanTab::hide_report()
{
    // Hides every grouped control and clears every value, so a report for another account starts
    // blank and its empty values read as 获取失败 on the next show_results.
    for (RevealGroup group : {RevealGroup::SeoHeading, RevealGroup::Links, RevealGroup::IndexCounts,
                              RevealGroup::DomainInfo, RevealGroup::DomainDates}) {
        for (const char* name : controls_of(group)) {
            if (QWidget* widget = control(name))
                widget->hide();
        }
    }
    for (const ValueField& value : kValueFields)
        static_cast<QLabel*>(control(value.label))->clear();
}

void ScanTab::hide_for_rerun()
{
    // Only these controls are hidden for a repeated check-up; the rest of the report keeps what it
    // shows, values included, until reveal() shows the groups again.
    for (const char* name : {"标签_百度权重", "标签_域名信息", "分割1", "分割3", "标签_域名IP",
                             "故障1", "对勾2", "对勾4", "对勾1"}) {
        if (QWidget* widget = control(name))
            widget->hide();
    }
}

}  // namespace checkup
