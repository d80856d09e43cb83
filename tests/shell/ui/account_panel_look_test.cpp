// The account panel as it reads once signed in.
#include "shell/ui/shell_fixture.h"

#include "client/account/ui/account_panel.h"
#include "client/ui/artwork.h"

#include <QLabel>

namespace {

using shelltest::ShellFixture;

// Every test starts with the panel showing account details and recommendations, as it does after
// sign-in.
class AccountPanelLookTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        start_window();
        auto* panel = find<account::AccountPanel>("外形框1");
        panel->show_details(QStringLiteral("qinghe"), QStringLiteral("清河园林"));
        panel->show_recommendations();
    }
};

TEST_F(AccountPanelLookTest, TheNewsPaneLiesWithinThePanel)
{
    QWidget* panel = find("外形框1");
    QWidget* news = find("超文本浏览框1");
    // news->geometry() is in its parent's coordinates and is compared against the panel's own
    // rect. The failure message gives the left edge and the width.
    EXPECT_TRUE(panel->rect().contains(news->geometry()))
        << news->geometry().x() << "," << news->geometry().width();
}

TEST_F(AccountPanelLookTest, TheRecommendationHeadingIsShownOnce)
{
    auto* heading = find<QLabel>("透明标签8");
    EXPECT_TRUE(heading->isVisible());
    EXPECT_EQ(heading->text(), QStringLiteral("软件推荐"));
    // The panel's artwork beneath it is plain where a heading would be drawn.
    const QImage art = ui::art::image(ui::art::recommend_panel);
    // The reference colour is sampled at the horizontal middle, 12 pixels above the bottom edge of
    // the artwork.
    const QColor ground = art.pixelColor(art.width() / 2, art.height() - 12);
    // The box is given in logical pixels (x 14 to 90, y 10 to 32) and scaled by the image's device
    // pixel ratio. At ratio 2 it covers x 28 to 179 and y 20 to 63. ASSERT_EQ stops at the first
    // pixel that differs.
    const qreal scale = art.devicePixelRatio();
    for (int y = int(10 * scale); y < int(32 * scale); ++y)
        for (int x = int(14 * scale); x < int(90 * scale); ++x)
            ASSERT_EQ(art.pixelColor(x, y), ground) << x << "," << y;
}

}  // namespace
