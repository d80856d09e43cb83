/*
 * Drives ui::PngControl on a real QPushButton inside a shown window. The binder paints the button
 * with PNG pictures for the normal, hover, pressed and disabled states. Every picture is a solid
 * colour, so one pixel of a window grab shows which picture is on screen. The fixture first moves
 * the mouse off the button. Each test then calls attach before set_pictures, sends mouse, focus or
 * enable events, and checks both draw_state and the grabbed colour. Some checks read dynamic
 * properties that the binding leaves on the button.
 */
#include "client/ui/png_control.h"

#include <QBuffer>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

QImage solid(QSize size, QColor colour)
{
    // Premultiplied ARGB so a picture can carry transparent pixels, as the transparency test
    // needs.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Encodes an image as in-memory PNG bytes, the form set_pictures takes.
QByteArray png_of(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Five distinct colours, so any grabbed pixel points to exactly one of the wall or a picture.
const QColor kWall(255, 255, 0);
const QColor kNormal(255, 0, 0);
const QColor kHover(0, 160, 0);
const QColor kPressed(0, 0, 255);
const QColor kDisabled(90, 90, 90);

// A yellow window holding one 40×30 button at 10,10.
class PngControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(200, 100);
        QPalette palette;
        palette.setColor(QPalette::Window, kWall);
        m_window->setPalette(palette);
        // The palette fill paints kWall wherever the button's picture leaves pixels uncovered.
        m_window->setAutoFillBackground(true);
        m_button = new QPushButton(m_window.get());
        m_button->setGeometry(10, 10, 40, 30);
        m_window->show();
        // Grabs and synthetic mouse events only mean something once the window is actually on
        // screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // Start away from the button: a move to where the mouse already is
        // is no move at all.
        QTest::mouseMove(m_window.get(), {150, 80});
    }

    // Binds m_binder and sets all four pictures at 40×30. An empty disabled argument leaves the
    // button without a disabled picture.
    void skin(const QByteArray& disabled = {})
    {
        m_binder.attach(m_button);
        m_binder.set_pictures(png_of(solid({40, 30}, kNormal)), png_of(solid({40, 30}, kHover)),
                              png_of(solid({40, 30}, kPressed)), disabled);
    }

    // What the screen shows at a point of the button.
    QColor shown(QPoint at = {20, 15}) const
    {
        // Grabs the whole window and reads at the button's position plus the offset. The default
        // {20, 15} is the centre of the 40×30 button.
        return m_window->grab().toImage().pixelColor(m_button->pos() + at);
    }

    ui::PngControl m_binder;
    std::unique_ptr<QWidget> m_window;
    QPushButton* m_button = nullptr;
};

TEST_F(PngControlTest, MouseShowsHoverPressedHoverAndNormalPictures)
{
    skin();
    const QPoint centre(20, 15);
    EXPECT_EQ(shown(), kNormal);

    QTest::mouseMove(m_button, centre);
    EXPECT_EQ(ui::PngControl::draw_state(m_button), ui::DrawState::Hover);
    EXPECT_EQ(shown(), kHover);

    QTest::mousePress(m_button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(ui::PngControl::draw_state(m_button), ui::DrawState::Pressed);
    EXPECT_EQ(shown(), kPressed);

    QTest::mouseRelease(m_button, Qt::LeftButton, {}, centre);
    EXPECT_EQ(ui::PngControl::draw_state(m_button), ui::DrawState::Hover);
    EXPECT_EQ(shown(), kHover);

    QTest::mouseMove(m_window.get(), {150, 80});
    EXPECT_EQ(ui::PngControl::draw_state(m_button), ui::DrawState::Normal);
    EXPECT_EQ(shown(), kNormal);
    // The normal state is also recorded on the button as Comet_DrawState with value 0.
    EXPECT_EQ(m_button->property("Comet_DrawState").toInt(), 0);
}

TEST_F(PngControlTest, ClickRunsTheButtonsOwnHandlerOnce)
{
    skin();
    int clicks = 0;
    QObject::connect(m_button, &QPushButton::clicked, [&clicks] { ++clicks; });
    // The binding must neither swallow nor repeat the button's own click handling, so clicked
    // fires exactly once.
    QTest::mouseClick(m_button, Qt::LeftButton, {}, {20, 15});
    EXPECT_EQ(clicks, 1);
}

TEST_F(PngControlTest, DisablingAndEnablingShowsTheRightPicture)
{
    struct Case {
        const char* name;
        QByteArray disabled;
        QColor while_disabled;
    };
    const Case cases[] = {
        {"no disabled picture: the normal one stands in", {}, kNormal},
        {"own disabled picture", png_of(solid({40, 30}, kDisabled)), kDisabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skin(c.disabled);
        m_button->setEnabled(false);
        EXPECT_EQ(ui::PngControl::draw_state(m_button), ui::DrawState::Disabled);
        EXPECT_EQ(shown(), c.while_disabled);
        m_button->setEnabled(true);
        EXPECT_EQ(ui::PngControl::draw_state(m_button), ui::DrawState::Normal);
        EXPECT_EQ(shown(), kNormal);
    }
}

TEST_F(PngControlTest, FocusIsRecordedAndLosingItEndsTheHover)
{
    skin();
    // StrongFocus lets setFocus actually give the button focus.
    m_button->setFocusPolicy(Qt::StrongFocus);
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    // The active window may have handed the button its focus already.
    m_button->clearFocus();
    const QPoint centre(20, 15);
    QTest::mouseMove(m_button, centre);
    // Gaining focus while the mouse is over the button sets PngControl_IsFoucs to 1 with state
    // Hover. Clearing focus resets both even though the mouse has not moved.
    m_button->setFocus();
    ASSERT_TRUE(m_button->hasFocus());
    EXPECT_EQ(m_button->property("PngControl_IsFoucs").toInt(), 1);
    EXPECT_EQ(ui::PngControl::draw_state(m_button), ui::DrawState::Hover);

    m_button->clearFocus();
    EXPECT_EQ(m_button->property("PngControl_IsFoucs").toInt(), 0);
    EXPECT_EQ(ui::PngControl::draw_state(m_button), ui::DrawState::Normal);
    EXPECT_EQ(shown(), kNormal);
}

TEST_F(PngControlTest, AttachingTwiceDoesNotChainTheTakeOver)
{
    // A second binder too: the take-over belongs to the button, not the binder.
    ui::PngControl other;
    skin();
    other.attach(m_button);
    other.set_pictures(png_of(solid({40, 30}, kNormal)), png_of(solid({40, 30}, kHover)),
                       png_of(solid({40, 30}, kPressed)), {});
    // m_binder is attached again after other. The single click and the Hover state after release
    // show the handling is installed once per button.
    skin();

    int clicks = 0;
    QObject::connect(m_button, &QPushButton::clicked, [&clicks] { ++clicks; });
    const QPoint centre(20, 15);
    QTest::mouseMove(m_button, centre);
    QTest::mousePress(m_button, Qt::LeftButton, {}, centre);
    QTest::mouseRelease(m_button, Qt::LeftButton, {}, centre);
    // A chained handler would see the release twice and fall back to normal.
    EXPECT_EQ(ui::PngControl::draw_state(m_button), ui::DrawState::Hover);
    EXPECT_EQ(shown(), kHover);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(m_button->property("PngControl_Type").toInt(), 3);
}

TEST_F(PngControlTest, MissingOrBrokenPicturesFallBackToNormal)
{
    struct Case {
        const char* name;
        QByteArray hover;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not a picture", QByteArray("definitely not a PNG")},
        {"truncated PNG", png_of(solid({40, 30}, kHover)).left(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_binder.attach(m_button);
        m_binder.set_pictures(png_of(solid({40, 30}, kNormal)), c.hover, {}, {});
        // An undecodable hover picture leaves PngControl_OverlImage null. Hover is still entered,
        // but the normal picture is drawn.
        EXPECT_TRUE(m_button->property("PngControl_OverlImage").value<QImage>().isNull());
        QTest::mouseMove(m_button, {20, 15});
        EXPECT_EQ(ui::PngControl::draw_state(m_button), ui::DrawState::Hover);
        EXPECT_EQ(shown(), kNormal);
        // Moving away lets the next case start from Normal.
        QTest::mouseMove(m_window.get(), {150, 80});
    }
}

TEST_F(PngControlTest, TransparentPixelsShowWhatLiesBehind)
{
    QImage half = solid({40, 30}, Qt::transparent);
    // The left half is transparent and the right half is kNormal.
    QPainter(&half).fillRect(20, 0, 20, 30, kNormal);
    m_binder.attach(m_button);
    m_binder.set_pictures(png_of(half), {}, {}, {});
    // {5, 15} falls in the transparent half and must show the wall behind it. {35, 15} falls in
    // the opaque half.
    EXPECT_EQ(shown({5, 15}), kWall);
    EXPECT_EQ(shown({35, 15}), kNormal);
}

TEST_F(PngControlTest, PlacementFollowsBackType)
{
    struct Case {
        const char* name;
        int back_type;
        QSize picture;
        QPoint covered;
        QPoint uncovered;
    };
    // For type 2 the picture is centred in 40×30. A 20×10 picture covers x 10–29 and y 10–19, so
    // {5, 5} shows wall. An 80×20 picture shrinks to 40×10 at y 10–19, so {20, 5} shows wall.
    const Case cases[] = {
        {"absent: own size at the top left", 0, {20, 10}, {5, 5}, {30, 20}},
        {"stretched over the button", 1, {20, 10}, {38, 28}, {-1, -1}},
        {"small picture centred, not enlarged", 2, {20, 10}, {20, 15}, {5, 5}},
        {"wide picture shrunk to the width, centred", 2, {80, 20}, {20, 15}, {20, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The property is set before attach. Type 0 draws at the picture's own size at the top
        // left, so {30, 20} is uncovered. Type 1 stretches the picture over the whole button, so
        // even {38, 28} is covered.
        m_button->setProperty("PngControl_BackType", c.back_type);
        m_binder.attach(m_button);
        m_binder.set_pictures(png_of(solid(c.picture, kNormal)), {}, {}, {});
        EXPECT_EQ(shown(c.covered), kNormal);
        // A negative x marks the stretched case, which has no uncovered point.
        if (c.uncovered.x() >= 0) {
            EXPECT_EQ(shown(c.uncovered), kWall);
        }
    }
}

TEST_F(PngControlTest, AttachingNothingKeepsTheBinding)
{
    skin();
    // A null attach is ignored: the binder keeps its button, and later set_pictures calls still
    // repaint it.
    m_binder.attach(nullptr);
    EXPECT_EQ(m_binder.bound(), m_button);
    m_binder.set_pictures(png_of(solid({40, 30}, kPressed)), {}, {}, {});
    EXPECT_EQ(shown(), kPressed);
}

TEST(ShrinkToFit, KeepsProportionsAndNeverEnlarges)
{
    struct Case {
        QSize picture, box, expected;
    };
    // The expected sizes follow from scaling by the smaller of box/picture per side, capped at 1.
    // For 80×20, 40/80 = 0.5 gives 40×10. For 100×100, 30/100 gives 30×30. For 41×30, 40/41 turns
    // the height 30 into about 29.3, expected as 29. A 0×0 picture stays 0×0.
    const Case cases[] = {
        {{20, 10}, {40, 30}, {20, 10}}, {{80, 20}, {40, 30}, {40, 10}},
        {{20, 60}, {40, 30}, {10, 30}}, {{100, 100}, {40, 30}, {30, 30}},
        {{41, 30}, {40, 30}, {40, 29}}, {{0, 0}, {40, 30}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
        EXPECT_EQ(ui::shrink_to_fit(c.picture, c.box), c.expected);
    }
}

}  // namespace
