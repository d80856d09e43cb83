#pragma once
// Pictures for displays above 100 %. A picture may have a twin drawn at
// twice its size beside it ("name@2x.ext" beside "name.ext", resources
// included). On a display whose device pixel ratio is above 1 the twin is
// read instead, with a device pixel ratio of 2: it takes the 1x picture's
// place in the layout and draws with all its pixels. At 1x nothing changes.

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace ui {

// "dir/name@2x.ext" for "dir/name.ext".
QString twin_2x_path(const QString& file);

// The ratio pictures are chosen for: the highest device pixel ratio of the
// screens, 1 when there is no GUI application.
qreal display_ratio();

// The file to read for a display of `ratio`: the @2x twin above 1 when it
// exists, else `file` itself. A missing `file` is kept as it is even when a
// twin exists, so a picture taken away stays away at every ratio.
QString picture_file(const QString& file, qreal ratio = display_ratio());

// The picture of `file` for a display of `ratio` (null when `file` is
// missing or unreadable); a twin that cannot be read gives the 1x picture.
QImage read_picture(const QString& file, qreal ratio = display_ratio());
QPixmap read_pixmap(const QString& file, qreal ratio = display_ratio());

// The size a picture takes in the layout: its pixels over its device pixel ratio.
QSize layout_size(const QImage& picture);
QSize layout_size(const QPixmap& picture);

// `picture` smoothly scaled to `layout` logical pixels at the display's ratio.
QPixmap scaled_for_display(const QPixmap& picture, QSize layout, qreal ratio = display_ratio());

}  // namespace ui
