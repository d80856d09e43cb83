#include "client/ui/scaled_picture.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>

namespace ui {
namespace {

// A reader left to find the format itself loads every image plugin to ask
// each whether it knows the file, for every picture. The artwork is PNG:
// naming the format reads it with the built-in decoder alone, and any file
// that does not read that way still gets the full search.
QImage read_file(const QString& file)
{
    if (file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        QImageReader png(file, QByteArrayLiteral("png"));
        png.setAutoDetectImageFormat(false);
        QImage picture = png.read();
        if (!picture.isNull())
            return picture;
    }
    QImageReader reader(file);
    return reader.read();
}

}  // namespace

QString twin_2x_path(const QString& file)
{
    const qsizetype slash = file.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = file.lastIndexOf(QLatin1Char('.'));
    const qsizetype at = dot > slash ? dot : file.size();
    return file.left(at) + QStringLiteral("@2x") + file.mid(at);
}

qreal display_ratio()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? qGuiApp->devicePixelRatio()
               : 1.0;
}

QString picture_file(const QString& file, qreal ratio)
{
    if (ratio <= 1.0 || !QFileInfo::exists(file))
        return file;
    const QString twin = twin_2x_path(file);
    return QFileInfo::exists(twin) ? twin : file;
}

QImage read_picture(const QString& file, qreal ratio)
{
    const QString chosen = picture_file(file, ratio);
    if (chosen != file) {
        QImage twin = read_file(chosen);
        if (!twin.isNull()) {
            twin.setDevicePixelRatio(2.0);
            return twin;
        }
    }
    QImage picture = read_file(file);
    // Qt reads a name ending in "@Nx" as a picture of ratio N; a 1x file is 1x.
    if (!picture.isNull())
        picture.setDevicePixelRatio(1.0);
    return picture;
}

QPixmap read_pixmap(const QString& file, qreal ratio)
{
    return QPixmap::fromImage(read_picture(file, ratio));
}

QSize layout_size(const QImage& picture)
{
    return picture.deviceIndependentSize().toSize();
}

QSize layout_size(const QPixmap& picture)
{
    return picture.deviceIndependentSize().toSize();
}

QPixmap scaled_for_display(const QPixmap& picture, QSize layout, qreal ratio)
{
    if (picture.isNull())
        return picture;
    const qreal scale = ratio > 1.0 ? ratio : 1.0;
    QPixmap scaled = picture.scaled(layout * scale, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(scale);
    return scaled;
}

}  // namespace ui
