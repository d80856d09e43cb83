// The client on a display at 200 %: pictures come from their twins drawn at
// twice the size, take the place of the 1x pictures and show every pixel.
#include "shell/ui/shell_fixture.h"

#include "client/shell/skin_center.h"
#include "client/ui/artwork.h"
#include "client/ui/picture_box.h"
#include "client/ui/png_control.h"
#include "client/ui/scaled_picture.h"

#include <QMovie>
#include <QPushButton>

#include <cstdlib>

namespace {

using shelltest::ShellFixture;

// Qt reads the factor when main() makes the application object, after this.
const bool kAt200 = ::setenv("QT_SCALE_FACTOR", "2", 1) == 0;

// The hue is offset by 180 degrees from skin_colour's (n * 53) % 360, so a twin never shares its
// skin's hue. For n = 4 the skin hue is 212 and the twin hue is (212 + 180) % 360 = 32.
QColor twin_colour(int n)
{
    return QColor::fromHsv((n * 53 + 180) % 360, 220, 230);
}

// Squares of one device pixel, which no enlarged 1x picture can show.
QImage checkerboard(QSize pixels)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // (x + y) % 2 changes colour with every step in either direction: (0,0) is white, while (1,0)
    // and (0,1) are black.
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            image.setPixelColor(x, y, (x + y) % 2 ? QColor(Qt::black) : QColor(Qt::white));
    // Without this ratio Qt would treat the 40×30 board as a 1x picture and draw each square two
    // device pixels wide.
    image.setDevicePixelRatio(2.0);
    return image;
}

class Scale200Test : public ShellFixture {
protected:
    void SetUp() override
    {
        // Both checks run before the fixture builds anything, so a run not at 200 % fails here
        // instead of comparing 1x pictures against twins.
        ASSERT_TRUE(kAt200);
        ASSERT_EQ(ui::display_ratio(), 2.0);
        ShellFixture::SetUp();
    }

    // The twin's location comes only from ui::twin_2x_path applied to skin_path(n), so the tests
    // share the client's own naming rule.
    QString twin_path(int n) const { return ui::twin_2x_path(skin_path(n)); }

    void write_twins()
    {
        for (int n = 1; n <= 6; ++n) {
            // 180×120 is twice the 90×60 skins that write_skins makes, so each twin lays out at
            // its skin's size at ratio 2.
            QImage picture(180, 120, QImage::Format_RGB32);
            picture.fill(twin_colour(n));
            // The twins are saved as JPG like the skins, and twin() reads the file back instead of
            // using twin_colour, because lossy encoding changes the stored pixels.
            ASSERT_TRUE(picture.save(twin_path(n), "JPG"));
        }
    }

    // The twin is read from disk and flattened with plain, so it compares equal to a picture shown
    // from the same file.
    QImage twin(int n) const { return plain(QImage(twin_path(n))); }
};

TEST_F(Scale200Test, SkinnedControlsShowTheTwinsInThePlacesOfThePictures)
{
    start_window();
    const struct {
        const char* control;
        const char* picture;
    } cases[] = {
        {"按钮_关闭", ui::art::close},
        {"按钮_网站体检", ui::art::feature_checkup},
        {"主外形_网站体检", ui::art::highlight},
        {"按钮_登录", ui::art::sign_in},
        {"对勾1", ui::art::tick},
    };
    // Each control must show a picture with ratio 2 that holds the twin's pixels but keeps the 1x
    // file's layout size, so swapping in the twin moves nothing on screen.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        QWidget* control = find(c.control);
        ASSERT_NE(control, nullptr);
        const QImage shown = ui::PngControl::current_picture(control);
        const QString file = QString::fromLatin1(c.picture);
        EXPECT_EQ(shown.devicePixelRatio(), 2.0);
        EXPECT_EQ(plain(shown), plain(QImage(ui::twin_2x_path(file))));
        EXPECT_EQ(ui::layout_size(shown), QImage(file).size());
    }
    // Only the ratio of the background is checked here; which picture it shows is checked per skin
    // in StoredSkinIsShownFromItsTwin.
    EXPECT_EQ(m_window->background()->picture().devicePixelRatio(), 2.0);
}

TEST_F(Scale200Test, ImageButtonDrawsEveryPixelOfATwin)
{
    QWidget wall;
    wall.resize(60, 50);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(255, 255, 0));
    wall.setPalette(palette);
    wall.setAutoFillBackground(true);
    // The button is a child of the wall, so one grab of the wall holds both the yellow fill and
    // what the button draws.
    auto* button = new QPushButton(&wall);
    button->setGeometry(0, 0, 40, 30);
    ui::PngControl binder;
    binder.attach(button);
    // 40×30 pixels at ratio 2: a 20×15 picture in the layout.
    const QImage board = checkerboard({40, 30});
    binder.set_pictures(board, {}, {}, {});

    const struct {
        const char* name;
        int back_type;
        QPoint at;  // where the picture's top left lands, in layout pixels
    } cases[] = {
        {"own size at the top left", 0, {0, 0}},
        {"centred in the box by its layout size", 2, {10, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // PngControl_BackType 0 places the picture at its layout size at the top left, and 2
        // centres it in the 40×30 button. Integer division gives (40 - 20) / 2 = 10 and (30 - 15)
        // / 2 = 7.
        button->setProperty("PngControl_BackType", c.back_type);
        const QImage grabbed = wall.grab().toImage();
        // The 60×50 wall grabbed at ratio 2 gives 120×100 device pixels.
        ASSERT_EQ(grabbed.size(), QSize(120, 100));
        // The layout origin is doubled into device pixels, because the board is compared one
        // device pixel at a time.
        const QPoint origin = c.at * 2;
        // These points are the corners, both neighbours of the first pixel and one inner pixel.
        // Any enlargement would make (1,0) repeat the white of (0,0).
        for (QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(39, 29), QPoint(17, 4)}) {
            SCOPED_TRACE(testing::Message() << p.x() << "," << p.y());
            EXPECT_EQ(grabbed.pixelColor(origin + p), board.pixelColor(p));
        }
        // Beyond the picture's layout size the wall shows.
        EXPECT_EQ(grabbed.pixelColor(origin + QPoint(41, 31)), QColor(255, 255, 0));
    }
}

TEST_F(Scale200Test, StoredSkinIsShownFromItsTwin)
{
    enum class Expect { Twin, One, Builtin };
    const struct {
        const char* name;
        bool twins;
        bool remove_one;
        Expect expect;
    } cases[] = {
        {"twin beside the skin", true, false, Expect::Twin},
        {"no twin: the skin itself", false, false, Expect::One},
        {"skin deleted, twin left: the built-in background", true, true, Expect::Builtin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the run folder from empty, so twins or deletions from the previous
        // case cannot carry over.
        QDir(m_run_dir).removeRecursively();
        QDir().mkpath(m_run_dir);
        write_skins();
        if (c.twins)
            write_twins();
        if (c.remove_one) {
            // Deleting skin 4 while its twin stays checks that a twin alone is not taken as the
            // stored skin.
            ASSERT_TRUE(QFile::remove(skin_path(4)));
        }
        // write_config also writes this machine's LLL value, and without it the chosen skin would
        // not be kept.
        write_config({{"选择皮肤", "内容", "皮肤4"}});
        start_window();
        const QPixmap shown = m_window->background()->picture();
        switch (c.expect) {
        case Expect::Twin:
            EXPECT_EQ(shown.devicePixelRatio(), 2.0);
            EXPECT_EQ(plain(shown.toImage()), twin(4));
            break;
        case Expect::One:
            EXPECT_EQ(shown.devicePixelRatio(), 1.0);
            EXPECT_EQ(plain(shown.toImage()), plain(QImage(skin_path(4))));
            break;
        case Expect::Builtin:
            EXPECT_EQ(plain(shown.toImage()), plain(ui::art::image(ui::art::builtin_background)));
            EXPECT_EQ(shown.devicePixelRatio(), 2.0);
            break;
        }
        // The window is dropped after each case so that the next start_window builds a new one
        // from the rewritten folder.
        m_window.reset();
    }
}

TEST_F(Scale200Test, SkinCenterShowsAndAppliesTwins)
{
    write_skins();
    write_twins();
    start_window();
    QTest::mouseClick(find<QPushButton>("按钮_换皮肤"), Qt::LeftButton);
    shell::SkinCenter* center = m_window->skin_center();
    ASSERT_NE(center, nullptr);
    auto* thumbnail = ui::find_control<ui::PictureBox>(center, QStringLiteral("图片框5"));
    ASSERT_NE(thumbnail, nullptr);
    // The thumbnail in 图片框5 must come from twin 3, not from the 90×60 skin 3.
    EXPECT_EQ(plain(thumbnail->picture().toImage()), twin(3));

    // A press at 60,40 on 透明标签5 must apply skin 3: the background shows its twin and config.ini
    // records 皮肤3.
    QTest::mousePress(ui::find_control(center, QStringLiteral("透明标签5")), Qt::LeftButton, {},
                      {60, 40});
    EXPECT_EQ(plain(m_window->background()->picture().toImage()), twin(3));
    EXPECT_EQ(read_config("选择皮肤", "内容"), "皮肤3");
}

TEST_F(Scale200Test, AnimationsPlayFromTheirTwins)
{
    for (const char* path : {ui::art::loading, ui::art::search_busy, ui::art::publish_busy}) {
        SCOPED_TRACE(path);
        // For each 1x picture path, ui::art::movie supplies the animation. Its first frame must
        // have ratio 2 and twice the pixel size of the file at that path.
        QMovie movie(ui::art::movie(path));
        ASSERT_TRUE(movie.jumpToFrame(0));
        const QImage frame = movie.currentImage();
        EXPECT_EQ(frame.devicePixelRatio(), 2.0);
        EXPECT_EQ(frame.size(), QImage(QString::fromLatin1(path)).size() * 2);
    }
}

}  // namespace
