#include "client/ui/artwork.h"

#include "client/ui/scaled_picture.h"

#include <QFile>
#include <QHash>
#include <QPixmapCache>

namespace ui::art {

QByteArray bytes(const char* path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QImage image(const char* path)
{
    return image(path, display_ratio());
}

QImage image(const char* path, qreal ratio)
{
    // Skin refreshes re-apply every picture on each page change; decoding
    // each resource once keeps that cheap.
    static QHash<QString, QImage> decoded;
    const QString key = picture_file(QString::fromLatin1(path), ratio);
    auto found = decoded.constFind(key);
    if (found != decoded.constEnd())
        return *found;
    QImage picture = read_picture(QString::fromLatin1(path), ratio);
    decoded.insert(key, picture);
    return picture;
}

QPixmap pixmap(const char* path)
{
    const QString key = picture_file(QString::fromLatin1(path));
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        picture = QPixmap::fromImage(image(path));
        QPixmapCache::insert(key, picture);
    }
    return picture;
}

QString movie(const char* path)
{
    return picture_file(QString::fromLatin1(path));
}

QIcon application_icon()
{
    // Read like the other artwork rather than through QIcon::addFile, whose
    // format search loads every image plugin.
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage picture = read_picture(QStringLiteral(":/art/icon/%1.png").arg(size), 1.0);
        if (picture.size() == QSize(size, size))
            icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}

}  // namespace ui::art
