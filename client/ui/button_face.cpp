/*
 * Turns a button into a borderless picture: the pixmap becomes its icon at the picture's layout
 * size, with no caption, no frame and a pointing cursor.
 */
#include "client/ui/button_face.h"

#include "client/ui/scaled_picture.h"

#include <QAbstractButton>

namespace ui {

void set_button_face(QAbstractButton* button, const QPixmap& face)
{
    if (!button)
        return;
    button->setIcon(QIcon(face));
    button->setIconSize(layout_size(face));
    button->setText({});
    button->setStyleSheet(QStringLiteral("border: none; background: transparent; padding: 0;"));
    button->setCursor(Qt::PointingHandCursor);
}

}  // namespace ui
