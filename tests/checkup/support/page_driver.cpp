/*
 * Gives tests a name-based handle on a check-up page: each helper looks a control up under the
 * page by object name. When the name is missing, the read helpers record a non-fatal failure and
 * fall back to an empty or false answer. A static table maps the first progress position of each
 * stretch to the controls it reveals, and expected_visible and kept_on_rerun derive shown-control
 * sets from it. start_check_up stops the page's poll timer once the fetch has moved the bar.
 * reveal_to_end then fires that timer by hand and checks every table control and the percentage
 * after each step.
 */
#include "checkup/support/page_driver.h"

#include "client/ui/artwork.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace checkup_test {

// Rows are ordered by starting position; expected_visible unions every row whose start is at or
// below the position, so at 150 the rows for 0, 10 and 100 count.
const std::vector<std::pair<int, std::vector<const char*>>>& reveal_table()
{
    static const std::vector<std::pair<int, std::vector<const char*>>> table = {
        {0, {"标签_百度权重", "标签_百度权重1"}},
        {10,
         {"故障1", "分割1", "对勾2", "标签_站内链", "标签_站内链1", "标签_反链", "标签_反链1",
          "标签_出站链接", "标签_出站链接1"}},
        {100, {"分割2", "对勾3", "标签_收录情况", "标签_收录情况1"}},
        {200,
         {"标签_域名信息", "标签_域名IP", "标签_域名IP1", "标签_域名年龄", "标签_域名年龄1",
          "标签_备案信息", "标签_备案信息1", "对勾4", "分割3"}},
        {300,
         {"分割4", "标签_创建时间", "标签_创建时间1", "标签_到期时间", "标签_到期时间1", "对勾5"}},
    };
    return table;
}

const std::vector<const char*>& hidden_on_rerun()
{
    // 对勾1 is not in the reveal table, so erasing it in kept_on_rerun changes nothing.
    static const std::vector<const char*> names = {"标签_百度权重", "标签_域名信息", "分割1",
                                                   "分割3",         "标签_域名IP",   "故障1",
                                                   "对勾2",         "对勾4",         "对勾1"};
    return names;
}

std::set<std::string> expected_visible(int position)
{
    std::set<std::string> names;
    for (const auto& [from, controls] : reveal_table()) {
        if (position >= from)
            names.insert(controls.begin(), controls.end());
    }
    return names;
}

std::set<std::string> kept_on_rerun()
{
    // 400 is at or past every row's start, so this begins from all controls of the table.
    std::set<std::string> kept = expected_visible(400);
    for (const char* name : hidden_on_rerun())
        kept.erase(name);
    return kept;
}

QString PageDriver::text(const char* name) const
{
    const auto* label = control<QLabel>(name);
    // EXPECT rather than ASSERT, so a missing label fails the test but the caller still gets an
    // empty string.
    EXPECT_NE(label, nullptr) << name;
    return label ? label->text() : QString();
}

QString PageDriver::caption(const char* name) const
{
    const auto* button = control<QPushButton>(name);
    EXPECT_NE(button, nullptr) << name;
    return button ? button->text() : QString();
}

bool PageDriver::visible(const char* name) const
{
    const QWidget* widget = control(name);
    EXPECT_NE(widget, nullptr) << name;
    // isVisibleTo the page ignores whether the page itself is on screen, so this works on a page
    // never shown.
    return widget && widget->isVisibleTo(m_page);
}

bool PageDriver::reachable(const char* name) const
{
    const QWidget* widget = control(name);
    EXPECT_NE(widget, nullptr) << name;
    if (!widget || !widget->isVisibleTo(m_page))
        return false;
    const QWidget* parent = widget->parentWidget();
    // geometry() is in the parent's coordinates, so its centre is the point to ask the parent
    // about; a control stacked above at that point is returned instead and the answer is false.
    return parent->childAt(widget->geometry().center()) == widget;
}

void PageDriver::click(const char* name) const
{
    auto* button = control<QPushButton>(name);
    // A fatal assertion here returns only from this helper; the test goes on unless the call is
    // wrapped in ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(button, nullptr) << name;
    button->click();
}

void PageDriver::tick(const char* name) const
{
    auto* timer = control<QTimer>(name);
    ASSERT_NE(timer, nullptr) << name;
    // Emits the timeout signal directly, so connected slots run now whether or not the timer is
    // active, and the timer's own state is left alone.
    QMetaObject::invokeMethod(timer, "timeout");
}

int PageDriver::position() const
{
    return control("图片框_进度条")->x();
}

QColor PageDriver::status_colour() const
{
    return control<QLabel>("体验主提示")->palette().color(QPalette::WindowText);
}

bool PageDriver::shows(const char* name, const char* picture) const
{
    const auto* label = control<QLabel>(name);
    // Pixmaps compare by cache key, so only a label holding the same pixmap data as that artwork
    // matches; an identical-looking redrawn image does not.
    return label && label->pixmap().cacheKey() == ui::art::pixmap(picture).cacheKey();
}

void PageDriver::start_check_up()
{
    click("按钮_立即体检");
    // Waits with the event loop running until the fetch has moved the bar, then stops the poll
    // timer so that only tick() advances the run.
    ASSERT_TRUE(QTest::qWaitFor([this] { return position() > 0; }, kWaitMs));
    control<QTimer>("体验轮询")->stop();
}

void PageDriver::reveal_to_end(const std::set<std::string>& already_visible)
{
    for (int turns = 0; position() < 400; ++turns) {
        // Bounds a run that never reaches 400; at a step of 3 it takes 134 turns.
        ASSERT_LT(turns, 500);
        tick("体验轮询");
        const int p = position();
        SCOPED_TRACE(p);
        const std::set<std::string> expected = expected_visible(p);
        for (const auto& [from, controls] : reveal_table()) {
            for (const char* name : controls) {
                // Controls shown before the call, such as those kept on a rerun, must stay shown
                // at every step.
                const bool shown = expected.count(name) > 0 || already_visible.count(name) > 0;
                ASSERT_EQ(visible(name), shown) << name;
            }
        }
        ASSERT_FALSE(visible("对勾1"));
        m_positions.insert(p);
        // The percentage is the position over four, truncated: 399 reads 99%.
        if (p < 400) {
            EXPECT_EQ(text("进度百分比").toStdString(), std::to_string(p / 4) + "%");
        }
    }
}

}  // namespace checkup_test
