/*
 * Builds a static page with no browser or network work of its own. The constructor places one
 * picture box over the whole 900 by 465 area. It fills the box with a panel painted in code: a
 * vertical gradient from light blue to white, a blue circle holding the feature icon, and the
 * caption 微商营销 centred below it. The page does not override run_page_work.
 */
#include "client/workspaces/ui/wechat_page.h"

#include "client/ui/app_context.h"
#include "client/ui/artwork.h"
#include "client/ui/picture_box.h"
#include "client/ui/placement.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace workspaces {

namespace {

// The page's only content: a calm panel with the feature's icon and name.
// Drawn here, so this function is the picture's source.
QPixmap wechat_panel(QSize size)
{
    QPixmap picture(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0xE3, 0xF2, 0xFD));
    sky.setColorAt(1, Qt::white);
    painter.fillRect(picture.rect(), sky);

    // The badge is centred across the width and raised above the middle. For a 900 by 465 panel it
    // sits at x 450-48 = 402, y 232-110 = 122, and is 96 pixels square.
    const QRect badge(size.width() / 2 - 48, size.height() / 2 - 110, 96, 96);
    QPainterPath circle;
    circle.addEllipse(QRectF(badge));
    painter.fillPath(circle, QColor(0x42, 0xA5, 0xF5));
    const QPixmap icon = ui::art::pixmap(ui::art::feature_wechat);
    // When the artwork has no icon, the blue circle is drawn empty and the rest of the panel is
    // unchanged.
    if (!icon.isNull())
        painter.drawPixmap(badge.adjusted(20, 20, -20, -20), icon);

    QFont heading = painter.font();
    heading.setPixelSize(22);
    heading.setBold(true);
    painter.setFont(heading);
    painter.setPen(QColor(0x15, 0x65, 0xC0));
    // The heading box starts 20 pixels below the badge's bottom edge (122+95 = 217, so y 237),
    // spans the full width and is 34 pixels tall.
    painter.drawText(QRect(0, badge.bottom() + 20, size.width(), 34), Qt::AlignCenter,
                     QStringLiteral("微商营销"));
    painter.end();
    return picture;
}

}  // namespace

WechatPage::WechatPage(ui::AppContext& context, QWidget* parent)
    : ui::FeaturePage(parent), m_context(context)
{
    setObjectName(QStringLiteral("WechatPage"));
    auto* panel = ui::add<ui::PictureBox>(this, "", {0, 0, 900, 465});
    // The panel is painted at the box's own size, taken after the box has been placed.
    panel->set_picture(wechat_panel(panel->size()));
}

}  // namespace workspaces
