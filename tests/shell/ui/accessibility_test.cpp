// What a screen reader hears: every control that acts has a name.
#include "shell/ui/shell_fixture.h"

#include "client/account/ui/account_panel.h"
#include "client/ranking/ui/ranking_page.h"
#include "client/shell/skin_center.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

namespace {

using shelltest::ShellFixture;

// Counts a widget as one that acts when its accessible role is one of the interactive roles
// listed. Otherwise it counts only when the widget set its own pointing-hand cursor. WA_SetCursor
// is tested first because cursor() also returns a shape inherited from a parent, so a plain label
// inside a clickable parent would otherwise count.
bool acts(QWidget* widget, QAccessibleInterface* face)
{
    switch (face->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
    case QAccessible::PageTabList:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::List: return true;
    default: break;
    }
    // A picture or caption that answers a click shows the hand.
    return widget->testAttribute(Qt::WA_SetCursor) &&
           widget->cursor().shape() == Qt::PointingHandCursor;
}

// Walks from `widget` up to its top-level and joins one step per level with '/', using the object
// name or, when that is empty, the class name. For example, a nameless QLabel inside a widget
// named pane, inside a window named win, gives "win/pane/QLabel".
QString path_of(const QWidget* widget)
{
    QStringList parts;
    for (const QWidget* w = widget; w; w = w->parentWidget())
        parts.prepend(w->objectName().isEmpty() ? QString::fromUtf8(w->metaObject()->className())
                                                : w->objectName());
    return parts.join(QLatin1Char('/'));
}

// The enabled, visible controls of `window` that act and have no name, and
// the tick cells of its lists that do not say what they tick.
std::string unnamed_controls(QWidget* window)
{
    QStringList unnamed;
    // findChildren is recursive and also returns widgets of child windows such as menus or
    // dialogs, which is why the next line keeps only those whose window() is this one.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || !widget->isVisible() || !widget->isEnabled())
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        // A widget with no accessible interface is reported rather than skipped, since a screen
        // reader would get nothing at all for it.
        if (!face) {
            unnamed << path_of(widget) + QStringLiteral(" (no interface)");
            continue;
        }
        if (!acts(widget, face))
            continue;
        if (face->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << path_of(widget);
        // Item views and tab lists expose their items as children. A checkable item with an empty
        // name is reported with its child index, for example "…/QListView cell 3".
        for (int i = 0; i < face->childCount(); ++i) {
            QAccessibleInterface* cell = face->child(i);
            if (cell && cell->state().checkable &&
                cell->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << path_of(widget) + QStringLiteral(" cell %1").arg(i);
        }
    }
    // Returns an empty string when everything passes, so EXPECT_EQ against "" prints the offending
    // paths one per line on failure.
    return unnamed.join(QLatin1Char('\n')).toStdString();
}

class AccessibilityTest : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        start_window();
    }
};

TEST_F(AccessibilityTest, EveryControlThatActsHasANameOnEveryPage)
{
    EXPECT_EQ(unnamed_controls(m_window.get()), "") << "signed out";

    // Puts the account panel into its signed-in look with details and recommendations, so that
    // those controls exist and are visible when every page is walked.
    auto* panel = find<account::AccountPanel>("外形框1");
    panel->show_details(QStringLiteral("qinghe"), QStringLiteral("清河园林"));
    panel->give_recommendation_pictures();
    panel->show_recommendations();
    // Page index 5 must be the ranking page. Its keywords are set so that its list has rows whose
    // cells get checked.
    auto* ranking = qobject_cast<ranking::RankingPage*>(m_window->page(5));
    ASSERT_NE(ranking, nullptr);
    ranking->set_keywords({"园林设计", "苗木批发"});
    auto* pages = find<QTabWidget>("主窗口选择夹");
    for (int page = 0; page < pages->count(); ++page) {
        // Straight to the page: what is asked here is its controls, not the switch.
        pages->setCurrentIndex(page);
        EXPECT_EQ(unnamed_controls(m_window.get()), "") << "page " << page;
    }
}

TEST_F(AccessibilityTest, TheSkinCenterNamesItsControls)
{
    // The skin center is a separate window, so it is checked on its own with itself as the window.
    QTest::mouseClick(find<QPushButton>("按钮_换皮肤"), Qt::LeftButton);
    shell::SkinCenter* center = m_window->skin_center();
    ASSERT_NE(center, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(center));
    EXPECT_EQ(unnamed_controls(center), "");
    center->close();
}

TEST_F(AccessibilityTest, TheSignInFieldsAreNamedByTheirLabels)
{
    const struct {
        const char* field;
        const char* label;
    } cases[] = {{"编辑框_用户名", "透明标签2"}, {"编辑框_密码", "透明标签4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        QWidget* field = find(c.field);
        // Each field must have its label as buddy, and its accessible name plus a full-width colon
        // must equal the label's text. A label reading "X：" therefore requires the name "X".
        EXPECT_EQ(find<QLabel>(c.label)->buddy(), field);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Name) +
                      QStringLiteral("："),
                  find<QLabel>(c.label)->text());
    }
}

}  // namespace
