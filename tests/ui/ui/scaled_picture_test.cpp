// Choosing between a picture and its twin drawn at twice the size.
#include "client/ui/artwork.h"
#include "client/ui/scaled_picture.h"
#include "support/temp_dir.h"

#include <QDirIterator>
#include <QImageReader>
#include <gtest/gtest.h>

namespace {

QImage solid(QSize size, QColor colour)
{
    // An opaque RGB32 image, saved below as JPG, PNG or BMP.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(ScaledPicture, TwinPathSitsBeforeTheExtension)
{
    const struct {
        const char* file;
        const char* twin;
    } cases[] = {
        {":/art/title/close.png", ":/art/title/close@2x.png"},
        {"/run/皮肤资源/皮肤1.jpg", "/run/皮肤资源/皮肤1@2x.jpg"},
        {"/a.b/picture", "/a.b/picture@2x"},
        {"picture.tar.gz", "picture.tar@2x.gz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ui::twin_2x_path(QString::fromUtf8(c.file)), QString::fromUtf8(c.twin));
    }
}

TEST(ScaledPicture, TwinIsReadAboveOneOnlyWhenBothFilesAreThere)
{
    testsupport::TempDir dir;
    // The non-ASCII file name checks that the twin path is built and read correctly for such
    // names.
    const QString one = QString::fromStdString(dir.str()) + QStringLiteral("/皮肤3.jpg");
    const QString twin = ui::twin_2x_path(one);
    const QColor one_colour(200, 40, 40);
    const QColor twin_colour(40, 40, 200);

    enum class Shown { One, Twin, Nothing };
    const struct {
        const char* name;
        bool one_there;
        const char* twin_bytes;  // null: no twin file; "": a broken one
        qreal ratio;
        Shown shown;
    } cases[] = {
        {"100 %: the picture itself", true, "picture", 1.0, Shown::One},
        {"200 %: the twin", true, "picture", 2.0, Shown::Twin},
        {"150 %: the twin, drawn smaller", true, "picture", 1.5, Shown::Twin},
        {"200 % without a twin", true, nullptr, 2.0, Shown::One},
        {"200 % with a broken twin", true, "", 2.0, Shown::One},
        {"picture gone, twin left: nothing", false, "picture", 2.0, Shown::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed at the start of each case, so files left by the previous case
        // cannot decide the outcome.
        QFile::remove(one);
        QFile::remove(twin);
        if (c.one_there) {
            ASSERT_TRUE(solid({30, 20}, one_colour).save(one, "JPG"));
        }
        // A non-empty twin_bytes writes a real 60×40 twin, an empty one writes undecodable bytes,
        // and null writes no twin at all.
        if (c.twin_bytes && *c.twin_bytes) {
            ASSERT_TRUE(solid({60, 40}, twin_colour).save(twin, "JPG"));
        } else if (c.twin_bytes) {
            QFile broken(twin);
            ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
            broken.write("not a picture");
        }

        const QImage picture = ui::read_picture(one, c.ratio);
        switch (c.shown) {
        case Shown::Nothing:
            EXPECT_TRUE(picture.isNull());
            EXPECT_TRUE(ui::read_pixmap(one, c.ratio).isNull());
            // continue skips the layout checks, which do not apply to a null picture.
            continue;
        case Shown::One:
            EXPECT_EQ(picture.size(), QSize(30, 20));
            EXPECT_EQ(picture.devicePixelRatio(), 1.0);
            EXPECT_EQ(picture.pixelColor(5, 5).red(), one_colour.red());
            break;
        case Shown::Twin:
            EXPECT_EQ(ui::picture_file(one, c.ratio), twin);
            EXPECT_EQ(picture.size(), QSize(60, 40));
            // Even for a 1.5 request the twin comes back tagged with ratio 2.0, its own scale.
            EXPECT_EQ(picture.devicePixelRatio(), 2.0);
            EXPECT_EQ(picture.pixelColor(5, 5).blue(), twin_colour.blue());
            break;
        }
        // Either way the picture takes the same place in the layout.
        EXPECT_EQ(ui::layout_size(picture), QSize(30, 20));
        // layout_size divides by the ratio: the 60×40 twin at 2.0 gives 30×20, the same as the
        // picture itself at 1.0.
        EXPECT_EQ(ui::layout_size(ui::read_pixmap(one, c.ratio)), QSize(30, 20));
    }
}

// PNG names are read with the PNG decoder alone; a file whose name and
// contents disagree must still read as it always did.
TEST(ScaledPicture, PictureIsReadWhateverItsNameClaims)
{
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.str());
    const QColor colour(40, 160, 40);
    const struct {
        const char* name;
        const char* format;
    } cases[] = {
        {"/png.png", "PNG"},       {"/upper.PNG", "PNG"},     {"/jpeg-named.png", "JPG"},
        {"/bmp-named.png", "BMP"}, {"/png-named.jpg", "PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = folder + QString::fromLatin1(c.name);
        ASSERT_TRUE(solid({24, 16}, colour).save(file, c.format));
        // With no twin yet, both ratios give the 24×16 picture at ratio 1.0.
        for (qreal ratio : {1.0, 2.0}) {
            const QImage picture = ui::read_picture(file, ratio);
            EXPECT_EQ(picture.size(), QSize(24, 16));
            EXPECT_EQ(picture.devicePixelRatio(), 1.0);
            // JPEG is lossy.
            EXPECT_NEAR(picture.pixelColor(4, 4).green(), colour.green(), 3);
        }
        const QImage twin = solid({48, 32}, colour);
        // Once a 48×32 twin in the same format exists, ratio 2.0 picks it, and the layout size
        // stays 24×16.
        ASSERT_TRUE(twin.save(ui::twin_2x_path(file), c.format));
        EXPECT_EQ(ui::read_picture(file, 2.0).devicePixelRatio(), 2.0);
        EXPECT_EQ(ui::layout_size(ui::read_picture(file, 2.0)), QSize(24, 16));
    }
    const QString broken = folder + QStringLiteral("/broken.png");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // An undecodable .png gives a null image.
    EXPECT_TRUE(ui::read_picture(broken, 1.0).isNull());
}

// generate.py renders every picture twice; a missing or mis-sized twin would
// show blurred (or not at all) at 200 %.
TEST(ScaledPicture, EveryResourcePictureHasATwinOfTwiceItsSize)
{
    int pictures = 0;
    // Visits every file under :/art, subfolders included.
    QDirIterator it(QStringLiteral(":/art"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Twins themselves and the icon folder are skipped; every other picture is counted.
        if (file.contains(QStringLiteral("@2x")) || file.startsWith(QStringLiteral(":/art/icon/")))
            continue;
        SCOPED_TRACE(file.toStdString());
        ++pictures;
        const QSize one = QImageReader(file).size();
        const QSize twin = QImageReader(ui::twin_2x_path(file)).size();
        ASSERT_TRUE(one.isValid());
        // The twin must be exactly twice the size of the picture itself on both sides.
        EXPECT_EQ(twin, one * 2);

        const QByteArray path = file.toLatin1();
        const QImage at_one = ui::art::image(path.constData(), 1.0);
        const QImage at_two = ui::art::image(path.constData(), 2.0);
        // At 100 % the very picture the program always carried.
        EXPECT_EQ(at_one, QImage(file));
        EXPECT_EQ(at_one.devicePixelRatio(), 1.0);
        // art::image at ratio 2.0 must come back tagged 2.0 while still taking the layout size of
        // the picture itself.
        EXPECT_EQ(at_two.devicePixelRatio(), 2.0);
        EXPECT_EQ(ui::layout_size(at_two), one);
    }
    // Requiring more than 60 pictures makes an empty or mostly missing resource tree fail, instead
    // of passing with no checks at all.
    EXPECT_GT(pictures, 60);
}

TEST(ScaledPicture, ApplicationIconHasEveryThemeSize)
{
    const QIcon icon = ui::art::application_icon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(sizes.contains(QSize(size, size)));
        // Each theme size must be present as its own entry. A pixmap asked for at that size and
        // ratio 1.0 must come back exactly that size.
        EXPECT_EQ(icon.pixmap(QSize(size, size), 1.0).size(), QSize(size, size));
    }
}

TEST(ScaledPicture, ScaledForDisplayKeepsTheLayoutSize)
{
    const QPixmap big = QPixmap::fromImage(solid({256, 256}, Qt::blue));
    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        const QPixmap mark = ui::scaled_for_display(big, {20, 20}, ratio);
        // From 256×256 down to a 20×20 layout size: at ratio 2 the pixmap is 40×40 device pixels,
        // but layout_size still reports 20×20.
        EXPECT_EQ(mark.size(), QSize(20, 20) * ratio);
        EXPECT_EQ(ui::layout_size(mark), QSize(20, 20));
    }
}

}  // namespace
