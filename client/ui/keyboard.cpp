/*
 * Makes picture buttons usable from the keyboard and draws their focus frame. take_keyboard gives
 * a button Tab focus, an accessible name and, once per button, an EnterPresses filter that turns
 * Return or Enter into an animated click.
 */
#include "client/ui/keyboard.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QVariant>

namespace ui {
namespace {

// Set on a button once its filter is in place, so repeated calls add no second filter.
constexpr const char* kEnterPresses = "varnel_EnterPresses";

// A child of the button: lives exactly as long as it.
class EnterPresses final : public QObject {
public:
    explicit EnterPresses(QAbstractButton* button) : QObject(button), m_button(button) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_button || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keypad Enter carries the keypad modifier, which is allowed; any other modifier lets the
        // key pass through.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Shows the press briefly and then clicks; returning true keeps the button from seeing the
        // key.
        m_button->animateClick();
        return true;
    }

private:
    QAbstractButton* m_button;
};

}  // namespace

void take_keyboard(QAbstractButton* button, const QString& name)
{
    if (!button)
        return;
    // Tab focus only, so a mouse click does not move the focus to the button.
    button->setFocusPolicy(Qt::TabFocus);
    if (!button->property(kEnterPresses).isValid()) {
        button->installEventFilter(new EnterPresses(button));
        button->setProperty(kEnterPresses, true);
    }
    QString spoken = name;
    // Falls back to the caption, then the tooltip; if all are empty, any earlier accessible name
    // stays.
    if (spoken.isEmpty())
        spoken = button->text().isEmpty() ? button->toolTip() : button->text();
    if (!spoken.isEmpty())
        button->setAccessibleName(spoken);
}

void draw_focus_frame(QPainter& painter, const QRect& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // For a 40×30 rect the outer line runs at (1,1,38,28) and the inner dotted one at (3,3,34,24);
    // save and restore leave the caller's painter as it was.
    const QRectF outer = QRectF(rect).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(QColor(255, 255, 255, 230), 2));
    painter.drawRoundedRect(outer, 4, 4);
    painter.setPen(QPen(QColor(0x0D, 0x47, 0xA1, 200), 1, Qt::DotLine));
    painter.drawRoundedRect(outer.adjusted(2, 2, -2, -2), 3, 3);
    painter.restore();
}

}  // namespace ui
