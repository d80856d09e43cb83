// The trend dialog as it reads: addresses alike, buttons legible.
#include "client/ranking/ui/trend_dialog.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using history::Check;
using ranking::Engine;

// Only the time, engine, rank text, position and address vary between records; user, site and
// keyword are fixed, so every row belongs to the keyword the dialog is opened for.
Check check(std::int64_t time_ms, Engine engine, const char* rank, int position,
            const char* address)
{
    Check c;
    c.time_ms = time_ms;
    c.user = "qinghe";
    c.site = "http://www.qinghe.cn";
    c.keyword = "园林";
    c.engine = engine;
    c.rank_text = rank;
    c.position = position;
    c.address = address;
    return c;
}

double luminance(QColor colour)
{
    // Turns a gamma-encoded sRGB component in 0..1 into linear light, with a straight segment at
    // or below 0.03928 and a 2.4 power curve above it.
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The ratio runs from 1 for equal colours up to 21 for black on white: (1 + 0.05) / (0 + 0.05)
    // = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class TrendDialogTest : public testing::Test {
protected:
    ranking::TrendDialog m_dialog{
        QStringLiteral("园林"),
        {check(1'700'000'000'000, Engine::Baidu, "第3个", 3, "www.qinghe.cn/product/"),
         check(1'700'000'100'000, Engine::So360, "第5个", 5, "http://www.qinghe.cn/")}};
};

TEST_F(TrendDialogTest, EveryEnginesAddressReadsWithItsScheme)
{
    auto* table = m_dialog.findChild<QTableWidget*>(QStringLiteral("排名记录"));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 2);
    // Newest first.
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("http://www.qinghe.cn/"));
    EXPECT_EQ(table->item(1, 3)->text(), QStringLiteral("http://www.qinghe.cn/product/"));
}

TEST_F(TrendDialogTest, ButtonCaptionsStandOutFromTheirGround)
{
    m_dialog.show();
    // grab() needs the window on screen to render a real face for the button.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dialog));
    for (const char* name : {"关闭", "导出走势"}) {
        SCOPED_TRACE(name);
        auto* button = m_dialog.findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr);
        const QImage face = button->grab().toImage();
        // The ground beside the caption, and the pixel of the caption that
        // differs from it most.
        const QColor ground = face.pixelColor(4, face.height() / 2);
        // The ground pixel sits 4 px in from the left edge at mid height. Scanning every pixel,
        // the ground itself included, gives ratios of at least 1. The best pixel must reach 4.5.
        double best = 1.0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                best = std::max(best, contrast(ground, face.pixelColor(x, y)));
        EXPECT_GE(best, 4.5);
    }
}

}  // namespace
