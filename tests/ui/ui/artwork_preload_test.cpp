// Artwork decoded ahead on a thread of its own.
#include "client/ui/artwork.h"
#include "client/ui/scaled_picture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

namespace art = ui::art;

TEST(ArtworkPreload, PreloadedPicturesAreTheOnesReadDirectly)
{
    // Five ui::art paths. preload returns before their decoding is finished.
    const std::vector<const char*> paths = {art::design_background, art::app_icon, art::check_now,
                                            art::checkup_progress, art::connected};
    art::preload(paths);
    // Asked for at once, most are still being decoded: each is waited for.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        SCOPED_TRACE(*it);
        const QImage preloaded = art::image(*it);
        ASSERT_FALSE(preloaded.isNull());
        // A preloaded image must match a direct read_picture of the same path in both pixels and
        // device pixel ratio, and pixmap must give the same pixels.
        EXPECT_EQ(preloaded, ui::read_picture(QString::fromLatin1(*it)));
        EXPECT_EQ(preloaded.devicePixelRatio(),
                  ui::read_picture(QString::fromLatin1(*it)).devicePixelRatio());
        EXPECT_EQ(art::pixmap(*it).toImage(), QPixmap::fromImage(preloaded).toImage());
    }
}

TEST(ArtworkPreload, PicturesAskedForFromSeveralThreadsAreDecodedOnce)
{
    // minimise is listed twice and minimise_down is queued in both calls. The shared constBits
    // check below shows that these repeats do not produce separate copies.
    art::preload({art::minimise, art::minimise_hover, art::minimise_down, art::minimise});
    art::preload({art::minimise_down, art::skin});
    std::vector<QImage> seen(6);
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back(
            [&seen, i] { seen[i] = art::image(i % 2 ? art::minimise_down : art::skin); });
    for (auto& reader : readers)
        reader.join();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        // Each result must share its pixel storage with seen[0] (skin) or seen[1] (minimise_down),
        // matching i % 2.
        ASSERT_FALSE(seen[i].isNull());
        // One decoded picture, shared: the same pixels without a copy.
        EXPECT_EQ(seen[i].constBits(), seen[i % 2].constBits());
    }
    // minimise, which was preloaded but never asked for by the threads, still reads the same as a
    // direct read.
    EXPECT_EQ(art::image(art::minimise), ui::read_picture(QString::fromLatin1(art::minimise)));
}

TEST(ArtworkPreload, MissingPictureIsNullAndDoesNotBlock)
{
    // An unreadable path must give a null image, not a wait that never ends.
    art::preload({":/art/no/such/picture.png"});
    EXPECT_TRUE(art::image(":/art/no/such/picture.png").isNull());
}

}  // namespace
