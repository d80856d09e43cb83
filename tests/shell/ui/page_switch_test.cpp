/*
 * Exercises how the main window switches pages through feature buttons, keys, captions and the
 * main menu, and how its skinned picture controls behave. PageSwitchTest reads each result through
 * the page tab widget's current index, the highlight shapes that are visible and the enabled state
 * of the feature buttons, all taken from shell::feature_table(). A switch counts as finished once
 * every feature button is enabled again. EnableWatch counts EnabledChange events on one widget to
 * show that a switch disables a button exactly once and enables it once. BackEndAgentTest starts a
 * simulator process and signs in against it, to check the browser user agent that the back-end
 * pages set.
 */
#include "shell/ui/shell_fixture.h"

#include "client/shell/feature_table.h"
#include "client/ui/artwork.h"
#include "client/ui/browser_agent.h"
#include "client/ui/png_control.h"
#include "support/sim_process.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>

namespace {

using shelltest::ShellFixture;

// Counts the times a widget is disabled and enabled again.
class EnableWatch final : public QObject {
public:
    explicit EnableWatch(QWidget* widget) : m_widget(widget) { widget->installEventFilter(this); }
    int disabled = 0;
    int enabled = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_widget && event->type() == QEvent::EnabledChange)
            ++(m_widget->isEnabled() ? enabled : disabled);
        // Returns false so the event still reaches the widget.
        return false;
    }

private:
    QWidget* m_widget;
};

class PageSwitchTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        start_window();
    }

    // Lists the highlights that are visible, in table order; the tests expect exactly one.
    std::vector<QString> visible_highlights() const
    {
        std::vector<QString> visible;
        for (const shell::FeatureEntry& entry : shell::feature_table())
            if (find(entry.highlight)->isVisible())
                visible.push_back(QString::fromUtf8(entry.highlight));
        return visible;
    }

    // True only when each feature button in the table is enabled.
    bool feature_buttons_enabled() const
    {
        for (const shell::FeatureEntry& entry : shell::feature_table())
            if (!find(entry.button)->isEnabled())
                return false;
        return true;
    }

    void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
};

TEST_F(PageSwitchTest, GuardedButtonsBeforeSignInAskToSignInAndChangeNothing)
{
    QTabWidget* pages = find<QTabWidget>("主窗口选择夹");
    for (const shell::FeatureEntry& entry : shell::feature_table()) {
        // Only guarded entries ask for sign-in. Each one must show a single box and leave page 0,
        // the check-up highlight and every button as they were.
        if (!entry.guarded)
            continue;
        SCOPED_TRACE(entry.button);
        m_boxes.clear();
        click(entry.button);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, QStringLiteral("请先登陆"));
        EXPECT_EQ(m_boxes[0].title, QStringLiteral("提示"));
        EXPECT_EQ(pages->currentIndex(), 0);
        EXPECT_EQ(visible_highlights(), std::vector<QString>{QStringLiteral("主外形_网站体检")});
        EXPECT_TRUE(feature_buttons_enabled());
    }
}

TEST_F(PageSwitchTest, SignedInSwitchShowsThePageAndOnlyItsHighlight)
{
    // The session is marked signed in directly, without any sign-in request.
    m_session->set_signed_in(true);
    QTabWidget* pages = find<QTabWidget>("主窗口选择夹");
    EnableWatch watch(find("按钮_网站体检"));

    click("按钮_分站营销");
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(pages->currentIndex(), 7);
    EXPECT_EQ(visible_highlights(), std::vector<QString>{QStringLiteral("主外形_分站营销")});
    // Polls every 10 ms for up to 20 s until the page's work has re-enabled every feature button.
    ASSERT_TRUE(ui::wait_until([this] { return feature_buttons_enabled(); }, 10, 20000));
    // Disabled for the page's work, enabled after it, and showing its
    // normal picture again.
    EXPECT_EQ(watch.disabled, 1);
    EXPECT_EQ(watch.enabled, 1);
    EXPECT_EQ(ui::PngControl::draw_state(find("按钮_网站体检")), ui::DrawState::Normal);
    EXPECT_EQ(ui::PngControl::current_picture(find("按钮_网站体检")),
              ui::art::image(ui::art::feature_checkup));

    click("按钮_网站体检");
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(visible_highlights(), std::vector<QString>{QStringLiteral("主外形_网站体检")});
    // The check-up's button neither guards nor disables.
    EXPECT_EQ(watch.disabled, 1);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(PageSwitchTest, ClickingTheShownPageRunsTheSwitchWithoutReselecting)
{
    m_session->set_signed_in(true);
    QTabWidget* pages = find<QTabWidget>("主窗口选择夹");
    click("按钮_分站营销");
    ASSERT_TRUE(ui::wait_until([this] { return feature_buttons_enabled(); }, 10, 20000));

    // The spy starts after the first switch has finished. Clicking the page already shown must not
    // emit currentChanged, yet it still disables the button once and refreshes the page.
    QSignalSpy reselected(pages, &QTabWidget::currentChanged);
    EnableWatch watch(find("按钮_分站营销"));
    auto* computer = find<QLabel>("电脑图");
    // The safe picture is set first, so that the refresh putting back the warning picture can be
    // seen.
    computer->setPixmap(ui::art::pixmap(ui::art::computer_safe));
    click("按钮_分站营销");
    ASSERT_TRUE(ui::wait_until([this] { return feature_buttons_enabled(); }, 10, 20000));
    EXPECT_EQ(reselected.count(), 0);
    EXPECT_EQ(pages->currentIndex(), 7);
    EXPECT_EQ(watch.disabled, 1);
    // The refresh puts the computer back to its warning picture.
    EXPECT_EQ(computer->pixmap().toImage(), ui::art::pixmap(ui::art::computer_warning).toImage());
}

TEST_F(PageSwitchTest, SkinnedControlsCarryTheirPicturesAfterRepeatedRefreshes)
{
    // Two refreshes come before the checks, which must find each control still carrying its normal
    // and hover pictures.
    m_window->skin_refresh();
    m_window->skin_refresh();
    struct Case {
        const char* name;
        const char* normal;
        const char* hover;
        QPoint at;  // a point of the control no other control covers
    };
    // Where a control has no hover picture (nullptr), hovering must keep the normal one.
    const Case cases[] = {
        {"按钮_关闭", ui::art::close, ui::art::close_hover, {14, 12}},
        {"按钮_换皮肤", ui::art::skin, ui::art::skin_hover, {13, 12}},
        {"主外形_网站体检", ui::art::highlight, ui::art::highlight_hover, {70, 65}},
        {"按钮_网站体检", ui::art::feature_checkup, nullptr, {24, 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* control = find(c.name);
        EXPECT_EQ(control->property("PngControl_Type").toInt(), 3);
        EXPECT_EQ(ui::PngControl::current_picture(control), ui::art::image(c.normal));
        QTest::mouseMove(control, c.at);
        EXPECT_EQ(ui::PngControl::draw_state(control), ui::DrawState::Hover);
        EXPECT_EQ(ui::PngControl::current_picture(control),
                  ui::art::image(c.hover ? c.hover : c.normal));
        // Moving to (450, 300) of the window leaves the control, which must then draw as Normal.
        QTest::mouseMove(m_window.get(), {450, 300});
        EXPECT_EQ(ui::PngControl::draw_state(control), ui::DrawState::Normal);
    }

    // Press and release after three take-overs: one handler, back to hover.
    QWidget* shape = find("主外形_网站体检");
    const QPoint inside(70, 65);  // beside the feature button lying over it
    QTest::mouseMove(shape, inside);
    QTest::mousePress(shape, Qt::LeftButton, {}, inside);
    EXPECT_EQ(ui::PngControl::current_picture(shape), ui::art::image(ui::art::highlight_hover));
    QTest::mouseRelease(shape, Qt::LeftButton, {}, inside);
    EXPECT_EQ(ui::PngControl::draw_state(shape), ui::DrawState::Hover);
}

TEST_F(PageSwitchTest, PageKeysGoThroughThePageSwitchAndItsGuard)
{
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    auto* pages = find<QTabWidget>("主窗口选择夹");
    auto* checkup_tabs = find<QTabWidget>("体验选择夹");
    struct Case {
        const char* focus;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool signed_in;
        int page;  // shown afterwards
        bool asked_to_sign_in;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers ctrl_shift = Qt::ControlModifier | Qt::ShiftModifier;
    // Signed out, every page key except Ctrl+1 asks for sign-in and stays on page 0, while Ctrl+1
    // shows page 0 without asking. Signed in, Ctrl+8 shows page 7, so the digits count from one,
    // and Ctrl+Shift+Backtab from page 0 shows page 8.
    const Case cases[] = {
        {"编辑框_用户名", Qt::Key_Tab, ctrl, false, 0, true},
        {"编辑框_用户名", Qt::Key_Backtab, ctrl_shift, false, 0, true},
        {"编辑框_用户名", Qt::Key_5, ctrl, false, 0, true},
        {"按钮_立即体检", Qt::Key_Tab, ctrl, false, 0, true},
        {"按钮_立即体检", Qt::Key_Backtab, ctrl_shift, false, 0, true},
        {"编辑框_用户名", Qt::Key_1, ctrl, false, 0, false},
        {"编辑框_用户名", Qt::Key_8, ctrl, true, 7, false},
        {"编辑框_用户名", Qt::Key_1, ctrl, true, 0, false},
        {"按钮_立即体检", Qt::Key_Backtab, ctrl_shift, true, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.focus << " key " << c.key << " signed in "
                                        << c.signed_in << " to page " << c.page);
        m_session->set_signed_in(c.signed_in);
        // Each case starts from page 0 by clicking the check-up button.
        click("按钮_网站体检");
        ASSERT_EQ(pages->currentIndex(), 0);
        m_boxes.clear();
        QWidget* focus = find(c.focus);
        focus->setFocus();
        QTest::keyClick(focus, c.key, c.modifiers);
        ASSERT_TRUE(ui::wait_until([this] { return feature_buttons_enabled(); }, 10, 20000));
        EXPECT_EQ(pages->currentIndex(), c.page);
        // The key must not switch the tabs inside the check-up page, even when the focus lies
        // within that page.
        EXPECT_EQ(checkup_tabs->currentIndex(), 0);
        // The page index doubles as the row of feature_table(), so only that row's highlight may
        // be visible.
        EXPECT_EQ(visible_highlights(), std::vector<QString>{QString::fromUtf8(
                                            shell::feature_table()[c.page].highlight)});
        EXPECT_EQ(m_boxes.texts(),
                  c.asked_to_sign_in ? QStringList{QStringLiteral("请先登陆")} : QStringList{});
    }
}

TEST_F(PageSwitchTest, TabWidgetsWithHiddenHeadersTakeNoFocusNorSwitchByKeyboard)
{
    for (const char* name : {"主窗口选择夹", "体验选择夹"}) {
        SCOPED_TRACE(name);
        auto* tabs = find<QTabWidget>(name);
        EXPECT_EQ(tabs->focusPolicy(), Qt::NoFocus);
        EXPECT_EQ(tabs->tabBar()->focusPolicy(), Qt::NoFocus);
        // Sent straight to the tab widget, past the window's shortcuts.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
        QCoreApplication::sendEvent(tabs, &press);
        EXPECT_EQ(tabs->currentIndex(), 0);
    }
}

TEST_F(PageSwitchTest, ACaptionUnderAFeatureIconActsLikeTheIcon)
{
    QTabWidget* pages = find<QTabWidget>("主窗口选择夹");
    // Finds the label with this text whose "role" property is "caption". It records a failure and
    // returns null when no such label exists.
    const auto caption = [this](const char* text) -> QLabel* {
        for (QLabel* label : m_window->findChildren<QLabel*>())
            if (label->text() == QString::fromUtf8(text) &&
                label->property("role").toString() == QStringLiteral("caption"))
                return label;
        ADD_FAILURE() << text;
        return nullptr;
    };
    struct Case {
        const char* caption;
        bool signed_in;
        int page;
        bool asked_to_sign_in;
    };
    // A guarded caption clicked while signed out asks for sign-in and stays on page 0. Signed in,
    // captions switch like their icons, and the check-up caption returns to page 0.
    const Case cases[] = {
        {"内容管理", false, 0, true},
        {"地域营销", true, 7, false},
        {"网站体检", true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        m_session->set_signed_in(c.signed_in);
        m_boxes.clear();
        QLabel* label = caption(c.caption);
        ASSERT_NE(label, nullptr);
        QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
        ASSERT_TRUE(ui::wait_until([this] { return feature_buttons_enabled(); }, 10, 20000));
        EXPECT_EQ(pages->currentIndex(), c.page);
        EXPECT_EQ(m_boxes.texts(),
                  c.asked_to_sign_in ? QStringList{QStringLiteral("请先登陆")} : QStringList{});
    }
}

TEST_F(PageSwitchTest, MainMenuSettingsAnswersNotImplementedAndTheRestDoNothing)
{
    click("按钮_主菜单");
    auto* menu = m_window->findChild<QMenu*>(QStringLiteral("菜单"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(ui::wait_until([menu] { return menu->isVisible(); }, 10, 5000));
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(items, (QStringList{QStringLiteral("设置"), QStringLiteral("-"),
                                  QStringLiteral("在线帮助"), QStringLiteral("论坛帮助"),
                                  QStringLiteral("官方网站"), QStringLiteral("关于我们")}));
    menu->close();

    // Triggering each item other than settings must show no box at all.
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->text() != QStringLiteral("设置"))
            action->trigger();
    EXPECT_TRUE(m_boxes.empty());

    // The first action is the settings item, as the list checked above shows.
    menu->actions().front()->trigger();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("未实现！"));
    EXPECT_EQ(m_boxes[0].title, QStringLiteral("信息："));
}

TEST_F(PageSwitchTest, MinimiseMinimisesWithoutHiding)
{
    // The window must be minimised while still counting as visible.
    click("按钮_最小化");
    EXPECT_TRUE(m_window->isMinimized());
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(PageSwitchTest, WindowFollowsTheMouseFromAnyPointOfItsSurface)
{
    struct Case {
        const char* name;
        QPoint at;
    };
    // The background, a caption of the title strip, the page area.
    const Case cases[] = {
        {"图片框_背景", {450, 590}}, {"透明标签_标题", {200, 12}}, {"主窗口选择夹", {300, 400}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* surface = find(c.name);
        const QPoint before = m_window->pos();
        // Each drag presses, moves by (37, -21) and releases. The window must move by the same
        // step whichever surface was pressed, and no box may appear.
        const QPoint step(37, -21);
        QTest::mousePress(surface, Qt::LeftButton, {}, c.at);
        QTest::mouseMove(surface, c.at + step);
        QTest::mouseRelease(surface, Qt::LeftButton, {}, c.at + step);
        EXPECT_EQ(m_window->pos(), before + step);
    }
    EXPECT_TRUE(m_boxes.empty());
}

// The back-end pages give the embedded browsers the account's agent before
// anything else, from a real sign-in against the simulator.
class BackEndAgentTest : public ShellFixture {
protected:
    // Set-up fails with the simulator's error if it did not start. Its endpoints are loaded before
    // the window is started.
    void SetUp() override
    {
        ShellFixture::SetUp();
        ASSERT_TRUE(m_sim.ok()) << m_sim.error();
        m_endpoints = web::load_endpoints(m_sim.run_dir());
        start_window();
    }

    testsupport::SimProcess m_sim;
};

TEST_F(BackEndAgentTest, BackEndPagesSetTheClientAgentOnlyForASignedInAccount)
{
    // A probe agent is set first. A click while signed out must leave it unchanged.
    const QString probe = QStringLiteral("probe agent");
    ui::set_browser_user_agent(probe);
    QTest::mouseClick(find<QPushButton>("按钮_内容管理"), Qt::LeftButton);
    EXPECT_EQ(ui::browser_user_agent(), probe);

    // A real sign-in against the simulator, followed by marking the session signed in.
    ASSERT_TRUE(m_session->sign_in_request("qinghe", "demo2024").ok);
    m_session->set_signed_in(true);
    const QString expected = QString::fromStdString(m_session->client_user_agent());
    ASSERT_TRUE(expected.contains(QStringLiteral(" Client:")));
    // The probe is reset before each back-end button, so each click must set the client agent
    // itself. The wait lets the switch finish before the next button is clicked.
    for (const char* button : {"按钮_内容管理", "按钮_订单查询", "按钮_分站营销"}) {
        SCOPED_TRACE(button);
        ui::set_browser_user_agent(probe);
        QTest::mouseClick(find<QPushButton>(button), Qt::LeftButton);
        EXPECT_EQ(ui::browser_user_agent(), expected);
        ASSERT_TRUE(ui::wait_until(
            [this] {
                for (const shell::FeatureEntry& entry : shell::feature_table())
                    if (!find(entry.button)->isEnabled())
                        return false;
                return true;
            },
            10, 30000));
    }
}

}  // namespace
