// Every control of the main window and the skin center stands where the
// design puts it. The places are listed in layout.txt, one control a line:
// its path of names from the window down, then x,y and width x height in its
// parent. A control without a name is listed by its class and its place
// among its parent's widgets.
#include "shell/ui/shell_fixture.h"

#include "client/shell/skin_center.h"

#include <QAbstractItemView>
#include <QFile>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QWebEngineView>

#include <set>

namespace {

using shelltest::ShellFixture;

// Whatever a Qt widget builds inside itself, or lays out on its own, is
// placed by Qt, not by the design.
bool placed_by_qt(const QWidget* widget, const QWidget* window)
{
    if (widget->objectName().startsWith(QStringLiteral("qt_")))
        return true;
    // Tab pages fill their tab control.
    if (qobject_cast<const QStackedWidget*>(widget->parentWidget()))
        return true;
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (qobject_cast<const QWebEngineView*>(up) || qobject_cast<const QAbstractItemView*>(up) ||
            qobject_cast<const QTabBar*>(up))
            return true;
    }
    return false;
}

// The numbers that fill the blanks of the overview's lines are placed by
// the width of the font's text, which depends on the fonts installed.
bool placed_by_font(const QWidget* widget)
{
    static const std::set<QString> names = {QStringLiteral("透明标签3"),
                                            QStringLiteral("体验时间差")};
    const QWidget* tab = widget->parentWidget();
    return tab && tab->objectName() == QStringLiteral("检测体验") &&
           names.count(widget->objectName()) > 0;
}

QString step_name(const QWidget* widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    int index = 0;
    if (const QWidget* parent = widget->parentWidget()) {
        for (const QObject* sibling : parent->children()) {
            if (sibling == widget)
                break;
            if (sibling->isWidgetType())
                ++index;
        }
    }
    return QStringLiteral("%1[%2]")
        .arg(QString::fromUtf8(widget->metaObject()->className()))
        .arg(index);
}

QString path_of(const QWidget* widget, const QWidget* window)
{
    QStringList steps;
    for (const QWidget* step = widget; step; step = step->parentWidget()) {
        // The stack inside a tab control is Qt's own.
        if (!step->objectName().startsWith(QStringLiteral("qt_")))
            steps.prepend(step_name(step));
        if (step == window)
            break;
    }
    return steps.join(QLatin1Char('/'));
}

// One line per control of `window` (its own windows, menus among them, left out).
QStringList places_of(QWidget* window)
{
    QStringList lines;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window || placed_by_qt(widget, window) || placed_by_font(widget))
            continue;
        const QRect r = widget->geometry();
        lines << QStringLiteral("%1 %2,%3 %4x%5")
                     .arg(path_of(widget, window))
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height());
    }
    return lines;
}

QStringList design_places()
{
    QFile file(QStringLiteral(VARNEL_LAYOUT_FILE));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty() && !line.startsWith('#'))
            lines << QString::fromUtf8(line.trimmed());
    return lines;
}

class LayoutTest : public ShellFixture {};

TEST_F(LayoutTest, EveryControlKeepsItsPlaceAndSize)
{
    write_skins();
    start_window();
    QStringList places = places_of(m_window.get());
    QTest::mouseClick(find<QPushButton>("按钮_换皮肤"), Qt::LeftButton);
    shell::SkinCenter* center = m_window->skin_center();
    ASSERT_NE(center, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(center));
    places << places_of(center);
    center->close();

    const QStringList design = design_places();
    ASSERT_FALSE(design.isEmpty()) << VARNEL_LAYOUT_FILE;
    const std::set<QString> expected(design.begin(), design.end());
    const std::set<QString> actual(places.begin(), places.end());
    EXPECT_EQ(actual.size(), static_cast<std::size_t>(places.size()))
        << "two controls share a path";
    for (const QString& line : expected)
        EXPECT_TRUE(actual.count(line)) << "not where the design puts it: " << line.toStdString();
    for (const QString& line : actual)
        EXPECT_TRUE(expected.count(line)) << "not in the design: " << line.toStdString();
}

}  // namespace
