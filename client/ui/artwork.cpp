#include "client/ui/artwork.h"

#include "client/ui/scaled_picture.h"

#include <QFile>
#include <QHash>
#include <QPixmapCache>
#include <QSet>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace ui::art {
namespace {

// Each resource is decoded once and kept: skin refreshes re-apply every
// picture on each page change. The preloader fills the same store from its
// own thread; a picture it has been asked for is waited for, not decoded twice.
struct Decoded {
    std::mutex mutex;
    std::condition_variable stored;
    QHash<QString, QImage> pictures;  // by the file read
    QSet<QString> pending;            // the preloader's, not yet stored
};

Decoded& decoded()
{
    static Decoded store;
    return store;
}

}  // namespace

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
    Decoded& store = decoded();
    const QString key = picture_file(QString::fromLatin1(path), ratio);
    {
        std::unique_lock lock(store.mutex);
        store.stored.wait(lock, [&] { return !store.pending.contains(key); });
        auto found = store.pictures.constFind(key);
        if (found != store.pictures.constEnd())
            return *found;
    }
    QImage picture = read_picture(QString::fromLatin1(path), ratio);
    std::lock_guard lock(store.mutex);
    store.pictures.insert(key, picture);
    return picture;
}

void preload(std::vector<const char*> paths)
{
    Decoded& store = decoded();
    const qreal ratio = display_ratio();
    std::vector<std::pair<const char*, QString>> queue;  // path, key
    {
        std::lock_guard lock(store.mutex);
        for (const char* path : paths) {
            QString key = picture_file(QString::fromLatin1(path), ratio);
            if (store.pictures.contains(key) || store.pending.contains(key))
                continue;
            store.pending.insert(key);
            queue.emplace_back(path, std::move(key));
        }
    }
    // Joined when the program ends, so no decoder is cut off half-way.
    static std::vector<std::jthread> preloaders;
    preloaders.emplace_back([&store, ratio, queue = std::move(queue)] {
        for (const auto& [path, key] : queue) {
            QImage picture = read_picture(QString::fromLatin1(path), ratio);
            std::lock_guard lock(store.mutex);
            store.pictures.insert(key, picture);
            store.pending.remove(key);
            store.stored.notify_all();
        }
    });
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
