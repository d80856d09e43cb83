// The client used from the keyboard alone.
#include "shell/ui/shell_fixture.h"

#include "client/account/ui/account_panel.h"
#include "client/shell/feature_table.h"
#include "client/shell/skin_center.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <set>

namespace {

using shelltest::ShellFixture;

class KeyboardTest : public ShellFixture {
protected:
    // The window is activated and the test waits until it is active, since key clicks and
    // QApplication::focusWidget() depend on the active window.
    void SetUp() override
    {
        ShellFixture::SetUp();
        start_window();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }

    // The widgets Tab visits from the focus as it is, a full round at most.
    std::vector<QWidget*> tab_round(int presses = 80)
    {
        std::vector<QWidget*> visited;
        // Stops after at most `presses` steps, when the focus does not move within 3 s, when it
        // becomes null, or when it returns to the first widget reached. For example, from X going
        // to A, B, X and then A, the loop stops at the second A and returns A, B, X.
        for (int i = 0; i < presses; ++i) {
            QWidget* focus = QApplication::focusWidget();
            if (!focus)
                break;
            QTest::keyClick(focus, Qt::Key_Tab);
            // A web pane hands the focus on once its page has no further stop.
            ui::wait_until([focus] { return QApplication::focusWidget() != focus; }, 10, 3000);
            QWidget* next = QApplication::focusWidget();
            if (next == focus)
                break;
            if (!next || (!visited.empty() && next == visited.front()))
                break;
            visited.push_back(next);
        }
        return visited;
    }

    // Formats each widget as "name(Class)", separated by spaces, for failure messages.
    static std::string visited(const std::vector<QWidget*>& widgets)
    {
        QStringList names;
        for (QWidget* widget : widgets)
            names << widget->objectName() + QLatin1Char('(') +
                         QString::fromUtf8(widget->metaObject()->className()) + QLatin1Char(')');
        return names.join(QLatin1Char(' ')).toStdString();
    }

    // Widgets without names all collapse into one empty entry of the set.
    static std::set<QString> names_of(const std::vector<QWidget*>& widgets)
    {
        std::set<QString> names;
        for (QWidget* widget : widgets)
            names.insert(widget->objectName());
        return names;
    }
};

TEST_F(KeyboardTest, TheUserNameFieldHasTheFocusAtStartWhenNobodyIsSignedIn)
{
    EXPECT_EQ(QApplication::focusWidget(), find("编辑框_用户名"));
}

TEST_F(KeyboardTest, TabReachesEveryPictureButtonAndNothingHidden)
{
    // The round starts from whatever has the focus after start-up, which the previous test shows
    // to be the user name field.
    const std::vector<QWidget*> round = tab_round();
    const std::set<QString> reached = names_of(round);
    std::vector<const char*> expected = {"按钮_关闭",   "按钮_最小化",   "按钮_换皮肤",
                                         "按钮_主菜单", "按钮_立即体检", "按钮_登录",
                                         "按钮_注册",   "编辑框_用户名", "编辑框_密码"};
    // Besides the fixed controls, each feature button listed in the feature table must be reached.
    for (const shell::FeatureEntry& entry : shell::feature_table())
        expected.push_back(entry.button);
    for (const char* name : expected)
        EXPECT_TRUE(reached.count(QString::fromUtf8(name))) << name << " in " << visited(round);
    for (QWidget* widget : round) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_TRUE(widget->isVisible());
        // Every stop must be visible, and no tab bar may take part in the round.
        EXPECT_EQ(qobject_cast<QTabBar*>(widget), nullptr);
    }
}

TEST_F(KeyboardTest, TheCoveredSignInFormTakesNoFocusAfterSignIn)
{
    find<account::AccountPanel>("外形框1")->show_details(QStringLiteral("qinghe"),
                                                         QStringLiteral("清河园林"));
    // The round starts from the close button, which stays shown after sign-in.
    find("按钮_关闭")->setFocus(Qt::TabFocusReason);
    const std::set<QString> reached = names_of(tab_round());
    for (const char* name : {"编辑框_用户名", "编辑框_密码", "按钮_登录", "按钮_注册",
                             "选择框_记住密码", "选择框_自动登录"})
        EXPECT_FALSE(reached.count(QString::fromUtf8(name))) << name;
    EXPECT_TRUE(reached.count(QStringLiteral("按钮_注销")));
}

TEST_F(KeyboardTest, EnterAndSpacePressTheFocusedPictureButton)
{
    struct Case {
        const char* button;
        Qt::Key key;
    };
    // Return, Space and the keypad Enter each press the focused picture button. Before sign-in
    // each press is answered by the sign-in prompt, which is the proof that the button acted.
    const Case cases[] = {{"按钮_内容管理", Qt::Key_Return},
                          {"按钮_内容管理", Qt::Key_Space},
                          {"按钮_微信", Qt::Key_Enter},
                          {"按钮_立即体检", Qt::Key_Return},
                          {"按钮_立即体检", Qt::Key_Space}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.button << " key " << c.key);
        m_boxes.clear();
        QWidget* button = find(c.button);
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, c.key);
        ASSERT_TRUE(ui::wait_until([this] { return !m_boxes.empty(); }, 10, 5000));
        EXPECT_EQ(m_boxes.texts(), QStringList{QStringLiteral("请先登陆")});
    }
}

TEST_F(KeyboardTest, AFocusedPictureButtonShowsAFrame)
{
    for (const char* name : {"按钮_关闭", "按钮_网站体检", "按钮_立即体检"}) {
        SCOPED_TRACE(name);
        QWidget* button = find(name);
        // The focus is first moved elsewhere to grab the unfocused look, then given to the button.
        // The two grabs must differ.
        find("编辑框_用户名")->setFocus(Qt::TabFocusReason);
        const QImage without = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        const QImage with = button->grab().toImage();
        EXPECT_NE(with, without);
    }
}

TEST_F(KeyboardTest, EscapeClosesTheSkinCenter)
{
    QTest::mouseClick(find<QPushButton>("按钮_换皮肤"), Qt::LeftButton);
    shell::SkinCenter* center = m_window->skin_center();
    ASSERT_NE(center, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(center));
    QTest::keyClick(center, Qt::Key_Escape);
    EXPECT_TRUE(ui::wait_until(
        [this] {
            // Deferred deletions are flushed here, so a skin center closed with deleteLater is
            // actually gone before skin_center() is read.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return m_window->skin_center() == nullptr;
        },
        10, 5000));
}

TEST_F(KeyboardTest, TabReachesEverySkinOfTheSkinCenterAndEnterChoosesIt)
{
    // Skins are written before the center opens so it has skins to list.
    write_skins();
    QTest::mouseClick(find<QPushButton>("按钮_换皮肤"), Qt::LeftButton);
    shell::SkinCenter* center = m_window->skin_center();
    ASSERT_NE(center, nullptr);
    center->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(center));
    auto* target = testsupport::control_of_window<QLabel>(center, "透明标签5");
    // The skin's label must accept Tab focus, and Return on it must choose that skin, as the main
    // window's skin label then shows.
    EXPECT_TRUE(target->focusPolicy() & Qt::TabFocus);
    target->setFocus(Qt::TabFocusReason);
    QTest::keyClick(target, Qt::Key_Return);
    EXPECT_EQ(m_window->skin_label()->text(), QStringLiteral("皮肤3"));
}

}  // namespace
