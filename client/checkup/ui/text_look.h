#pragma once
// The type of both check-up tabs: fonts sized in pixels, as the report's
// design gives them, and coloured text.

#include <QColor>
#include <QFont>

class QWidget;

namespace checkup {

QFont pixel_font(int pixels);
QFont bold_pixel_font(int pixels);
// The colour of a label's text (and of a button's caption).
void set_text_colour(QWidget* widget, const QColor& colour);

}  // namespace checkup
