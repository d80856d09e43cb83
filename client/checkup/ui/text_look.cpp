#include "client/checkup/ui/text_look.h"

#include <QPalette>
#include <QWidget>

namespace checkup {

namespace {

// The weight is set either way, so that it is never taken from the parent.
QFont font_of(int pixels, bool bold)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace

QFont pixel_font(int pixels)
{
    return font_of(pixels, false);
}

QFont bold_pixel_font(int pixels)
{
    return font_of(pixels, true);
}

void set_text_colour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

}  // namespace checkup
