/*
 * Builds the frameless, application-modal skin window: a cover picture behind everything, a close
 * button, and a tab widget with a hidden tab bar whose second page holds six tiles placed from
 * kPlaces. Each tile stacks a scaled thumbnail, a focusable transparent label and a mark button
 * that lets the mouse through. The window filters the labels and turns a click or key on one into
 * choose. choose changes the main window's background, skin label, stored setting and skin
 * pictures at once. The window opens centred on the main window and is deleted when closed.
 */
#include "client/shell/skin_center.h"

#include "client/settings/config_file.h"
#include "client/shell/main_window.h"
#include "client/shell/skin_table.h"
#include "client/shell/window_drag.h"
#include "client/ui/app_context.h"
#include "client/ui/keyboard.h"
#include "client/ui/picture_box.h"
#include "client/ui/placement.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace shell {
namespace {

// frame_at and caption_at are page coordinates; the thumbnail, label and mark are placed inside
// the frame.
struct TilePlace {
    const char* frame;
    QPoint frame_at;
    const char* thumbnail;
    const char* target;
    const char* mark;
    const char* caption_label;
    QPoint caption_at;
};

// Skins 1 … 6, left to right and top to bottom.
constexpr std::array<TilePlace, kSkinCount> kPlaces{{
    {"外形框2", {16, 32}, "图片框4", "透明标签3", "按钮4", "标签5", {64, 152}},
    {"外形框1", {232, 32}, "图片框3", "透明标签4", "按钮5", "标签6", {280, 152}},
    {"外形框3", {448, 32}, "图片框5", "透明标签5", "按钮6", "标签7", {504, 152}},
    {"外形框4", {16, 208}, "图片框6", "透明标签6", "按钮7", "标签8", {64, 328}},
    {"外形框5", {232, 208}, "图片框7", "透明标签7", "按钮8", "标签9", {280, 328}},
    {"外形框6", {448, 208}, "图片框8", "透明标签8", "按钮9", "标签10", {504, 328}},
}};

using ui::add;

}  // namespace

SkinCenter::SkinCenter(MainWindow& window)
    : QWidget(&window, Qt::Dialog | Qt::FramelessWindowHint), m_window(window)
{
    setObjectName(QStringLiteral("皮肤中心"));
    setWindowTitle(QStringLiteral("皮肤中心"));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x15, 0x65, 0xC0));
    setPalette(palette);
    setAutoFillBackground(true);

    // Starts on the main window's current background; choose later puts the chosen thumbnail's
    // picture here.
    m_surface = add<ui::PictureBox>(this, "图片框1", {0, 0, 680, 400});
    m_surface->set_mode(ui::PictureBox::Mode::Cover);
    m_surface->set_picture(window.background()->picture());

    auto* title = add<QLabel>(this, "透明标签1", {15, 8, 120, 20}, QStringLiteral("皮肤中心"));
    title->setProperty("role", QStringLiteral("title"));

    auto* close = add<QPushButton>(this, "按钮_关闭", {640, 0, 27, 25});
    close->setToolTip(QStringLiteral("关闭"));
    ui::take_keyboard(close);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    m_tabs = add<QTabWidget>(this, "高级选择夹1", {0, 31, 684, 388});
    // With the tab bar hidden and no focus, the current page is set only by code.
    m_tabs->tabBar()->hide();
    m_tabs->setFocusPolicy(Qt::NoFocus);
    m_tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
    // The window opens on its skin list, page 1.
    m_tabs->addTab(new QWidget, QStringLiteral("推荐皮肤"));
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("皮肤列表"));
    m_tabs->addTab(page, QStringLiteral("官方皮肤"));
    m_tabs->setCurrentIndex(1);

    add<QLabel>(page, "标签3", {16, 6, 300, 22}, QStringLiteral("共6款皮肤，快来试试吧！"));
    for (int number = 1; number <= kSkinCount; ++number)
        build_tile(page, number);

    new WindowDrag(this);

    // Every opening starts with no mark shown, whichever skin is in use.
    ui::PngControl& binder = m_window.binder();
    // apply_pictures finds the close button and the six marks by object name in this window, so
    // the tiles must already be built.
    apply_pictures(this, binder, skin_center_pictures());
    for (Tile& tile : m_tiles)
        tile.mark->hide();
    for (int number = 1; number <= kSkinCount; ++number)
        m_tiles[number - 1].thumbnail->set_picture(read_skin(m_window.context().run_dir, number));

    // Centred over the main window.
    move(window.geometry().center() - rect().center());
}

void SkinCenter::build_tile(QWidget* page, int number)
{
    const TilePlace& place = kPlaces[number - 1];
    // Frame 194 x 113. The label covers the 180 x 100 thumbnail from the same origin, so clicks on
    // the picture land on the filtered label.
    auto* frame = add<QFrame>(page, place.frame, {place.frame_at, QSize(194, 113)});
    frame->setProperty("role", QStringLiteral("tile"));

    Tile& tile = m_tiles[number - 1];
    tile.thumbnail = add<ui::PictureBox>(frame, place.thumbnail, {7, 6, 180, 100});
    tile.thumbnail->set_mode(ui::PictureBox::Mode::Scaled);

    tile.target = add<QLabel>(frame, place.target, {7, 6, 179, 98});
    tile.target->setCursor(Qt::PointingHandCursor);
    tile.target->setToolTip(QStringLiteral("使用") + skin_name(number));
    tile.target->setAccessibleName(tile.target->toolTip());
    // Tab reaches each skin; Enter or Space chooses it.
    tile.target->setFocusPolicy(Qt::TabFocus);
    tile.target->setStyleSheet(QStringLiteral(
        "QLabel:focus { border: 2px solid rgba(255, 255, 255, 230); border-radius: 4px; }"));
    // Only the target labels are filtered; eventFilter tells them apart by comparing against each
    // tile.
    tile.target->installEventFilter(this);

    tile.mark = add<QPushButton>(frame, place.mark, {158, 0, 22, 22});
    tile.mark->setFocusPolicy(Qt::NoFocus);
    tile.mark->setAccessibleName(QStringLiteral("当前皮肤"));
    // The mark sits over the picture's top-right corner and passes clicks through to the label
    // below.
    tile.mark->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* caption = add<QLabel>(page, place.caption_label, {place.caption_at, QSize(96, 24)},
                                QStringLiteral("官方皮肤（%1）").arg(number));
    caption->setAlignment(Qt::AlignCenter);
}

bool SkinCenter::eventFilter(QObject* watched, QEvent* event)
{
    // Only unmodified keys count, so Ctrl+Space chooses nothing. A left press or one of these keys
    // on a tile's label chooses that tile and is consumed; anything else passes on.
    const bool chosen_by_key = event->type() == QEvent::KeyPress &&
                               static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier &&
                               (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter ||
                                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space);
    if (chosen_by_key || (event->type() == QEvent::MouseButtonPress &&
                          static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)) {
        for (int number = 1; number <= kSkinCount; ++number) {
            if (watched == m_tiles[number - 1].target) {
                choose(number);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SkinCenter::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SkinCenter::choose(int number)
{
    // Numbers outside 1 … kSkinCount are ignored, since they index m_tiles.
    if (number < 1 || number > kSkinCount)
        return;
    ui::AppContext& context = m_window.context();
    ui::PictureBox* background = m_window.background();
    background->set_mode(ui::PictureBox::Mode::Scaled);
    // A file gone since the window opened leaves the background empty; the
    // choice is still remembered.
    background->set_picture(read_skin(context.run_dir, number));
    // The window's own surface shows the same picture as the chosen tile.
    m_surface->set_picture(m_tiles[number - 1].thumbnail->picture());
    m_window.skin_label()->setText(skin_name(number));
    for (int n = 1; n <= kSkinCount; ++n)
        m_tiles[n - 1].mark->setVisible(n == number);
    // Without a config object the skin still applies but is not stored.
    if (context.config)
        context.config->write("选择皮肤", "内容", skin_name(number).toStdString());
    m_window.skin_refresh();
}

}  // namespace shell
