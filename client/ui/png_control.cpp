/*
 * Draws a widget as a picture button whose picture follows its state, taking over its painting,
 * mouse and focus handling with an event filter. attach marks the widget and installs one
 * ButtonSkin per widget; set_pictures stores four images as properties of the widget, so state and
 * pictures live on the widget, not in PngControl. The filter keeps a state number (0 normal, 1
 * hover, 2 down, 3 disabled) and repaints on each change; current_picture reads it back and falls
 * back to the normal picture. set_pictures acts only after attach.
 */
#include "client/ui/png_control.h"

#include "client/ui/keyboard.h"
#include "client/ui/scaled_picture.h"

#include <QAbstractButton>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>
#include <QWidget>

namespace ui {
namespace {

constexpr int kImageButton = 3;
constexpr const char* kType = "PngControl_Type";
constexpr const char* kTakenOver = "PngControl_WndProc";
constexpr const char* kNormal = "PngControl_NormalImage";
constexpr const char* kHover = "PngControl_OverlImage";
constexpr const char* kDown = "PngControl_DownImage";
constexpr const char* kDisabled = "PngControl_DisableImage";
constexpr const char* kBackType = "PngControl_BackType";
constexpr const char* kFocus = "PngControl_IsFoucs";
// The state number read by state_of, draw_state and current_picture.
constexpr const char* kState = "Comet_DrawState";
constexpr const char* kKeyboardFocus = "PngControl_KeyboardFocus";

// Tab, Shift+Tab and shortcuts count as keyboard focus; mouse clicks and window activation do not.
bool by_keyboard(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

int state_of(const QObject* button)
{
    // A missing property reads as 0, so an untouched button starts as normal.
    return button->property(kState).toInt();
}

QImage image_of(const QObject* button, const char* name)
{
    // A missing or non-image property gives a null image.
    return button->property(name).value<QImage>();
}

// Stores the state and repaints at once, even when it did not change.
void set_state(QWidget* button, int state)
{
    button->setProperty(kState, state);
    // repaint paints at once, so the new picture shows before event handling goes on.
    button->repaint();
}

void draw_picture(QPainter& painter, const QWidget* button, const QImage& picture)
{
    const QSize box = button->size();
    switch (button->property(kBackType).toInt()) {
    // Background type 1 stretches the picture to the box, ignoring its proportions.
    case 1: painter.drawImage(QRect(QPoint(0, 0), box), picture); break;
    case 2: {
        // Type 2 shrinks to fit and centres: a 200×100 picture in a 100×100 box becomes 100×50 at
        // (0,25).
        const QSize fitted = shrink_to_fit(layout_size(picture), box);
        const QPoint at((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2);
        painter.drawImage(QRect(at, fitted), picture);
        break;
    }
    default:
        // Drawn at its layout size: a 2x picture fills the same place with twice the detail.
        painter.drawImage(QPoint(0, 0), picture);
        break;
    }
}

void draw(QWidget* button)
{
    const QImage picture = PngControl::current_picture(button);
    const bool focused = button->hasFocus() && button->property(kKeyboardFocus).toBool();
    // With nothing to draw the paint event is still consumed, so the widget's own look never
    // appears.
    if (picture.isNull() && !focused)
        return;
    QPainter painter(button);
    if (!picture.isNull())
        draw_picture(painter, button, picture);
    // Focus the keyboard gave shows where it is; a window's activation does not.
    if (focused)
        draw_focus_frame(painter, button->rect());
}

// The taken-over event handling of one button; a child of the button, so
// it lives exactly as long as the button does.
class ButtonSkin final : public QObject {
public:
    explicit ButtonSkin(QWidget* button) : QObject(button), m_button(button)
    {
        // Only QAbstractButton has pressed and released signals; other widgets follow the mouse
        // events alone.
        if (auto* push = qobject_cast<QAbstractButton*>(button)) {
            connect(push, &QAbstractButton::pressed, this, [this] { on_set_state(true); });
            connect(push, &QAbstractButton::released, this, [this] { on_set_state(false); });
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_button)
            return false;
        switch (event->type()) {
        // Consumed, so the widget's native painting never runs.
        case QEvent::Paint: draw(m_button); return true;
        case QEvent::FocusIn:
            m_button->setProperty(kFocus, 1);
            m_button->setProperty(kKeyboardFocus,
                                  by_keyboard(static_cast<QFocusEvent*>(event)->reason()));
            // A button shown pressed falls back to hover when focus arrives.
            if (state_of(m_button) == 2)
                set_state(m_button, 1);
            m_button->update();
            // Returning false lets the widget still handle its focus change.
            return false;
        case QEvent::FocusOut:
            m_button->setProperty(kFocus, 0);
            if (state_of(m_button) == 1)
                set_state(m_button, 0);
            m_button->update();
            return false;
        case QEvent::EnabledChange:
            // Enabling always returns to normal and disabling to state 3, whatever came before.
            set_state(m_button, m_button->isEnabled() ? 0 : 3);
            return false;
        case QEvent::Enter:
        case QEvent::MouseMove:
            return after_default(event, [this] {
                const int state = state_of(m_button);
                // Keeps the pressed picture during a drag and avoids a repaint at every move,
                // since set_state always repaints.
                if (state != 1 && state != 2)
                    set_state(m_button, 1);
            });
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Other mouse buttons reach the widget untouched and leave the state alone.
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return false;
            // A left press goes through the button first, whose pressed signal already sets 2
            // through on_set_state; 2 is then set again.
            return after_default(event, [this] { set_state(m_button, 2); });
        case QEvent::MouseButtonRelease: {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return false;
            // Judged by the state before the button's own handling, which
            // may already have moved it on.
            const int before = state_of(m_button);
            return after_default(event,
                                 [this, before] { set_state(m_button, before == 2 ? 1 : 0); });
        }
        // Leaving always resets to normal, even while the button is held down.
        case QEvent::Leave: return after_default(event, [this] { set_state(m_button, 0); });
        default: return false;
        }
    }

private:
    // Lets the button handle the event first (a click may run a whole
    // handler, even close the window), then applies `then` if the button
    // still exists.
    template <typename Then>
    bool after_default(QEvent* event, Then then)
    {
        // Taken before the event runs, so a button deleted by its own handler is noticed.
        QPointer<QWidget> alive(m_button);
        // An event arriving while the button is still handling one goes to Qt's normal delivery.
        if (m_in_default)
            return false;
        m_in_default = true;
        // The cast reaches the public QObject::event, which dispatches to the widget's own
        // handler.
        static_cast<QObject*>(m_button)->event(event);
        // Button gone: true keeps Qt from delivering the event to it, and the flag stays set since
        // this filter went with it.
        if (!alive)
            return true;
        m_in_default = false;
        then();
        // The widget has already handled the event, so Qt must not deliver it a second time.
        return true;
    }

    // The button's own pushed/released highlight.
    void on_set_state(bool pushed)
    {
        // Pressed gives 2; released gives 1 if the button holds focus, else 0.
        const int state = pushed ? 2 : (m_button->property(kFocus).toInt() == 1 ? 1 : 0);
        if (state != state_of(m_button))
            m_button->setProperty(kState, state);
        // Repaints even when the state did not change.
        m_button->repaint();
    }

    QWidget* m_button;
    bool m_in_default = false;
};

QImage decode(const QByteArray& bytes)
{
    // Empty bytes give a null image, as undecodable ones do.
    if (bytes.isEmpty())
        return {};
    return QImage::fromData(bytes);
}

}  // namespace

void PngControl::attach(QWidget* button, const QImage& normal)
{
    if (!button)
        return;
    // The widget that set_pictures acts on; attaching another widget moves it there.
    m_button = button;
    button->setAttribute(Qt::WA_NoSystemBackground);
    button->setAttribute(Qt::WA_TranslucentBackground);
    // Mouse tracking sends MouseMove without a button held, which drives the hover state.
    button->setMouseTracking(true);
    button->setProperty(kType, kImageButton);
    // A null image keeps any normal picture stored earlier.
    if (!normal.isNull())
        button->setProperty(kNormal, QVariant::fromValue(normal));
    // One filter per widget, even when attached repeatedly or by several PngControl objects.
    if (!button->property(kTakenOver).isValid()) {
        button->installEventFilter(new ButtonSkin(button));
        button->setProperty(kTakenOver, 1);
    }
    button->update();
}

void PngControl::set_pictures(const QByteArray& normal, const QByteArray& hover,
                              const QByteArray& pressed, const QByteArray& disabled)
{
    set_pictures(decode(normal), decode(hover), decode(pressed), decode(disabled));
}

void PngControl::set_pictures(const QImage& normal, const QImage& hover, const QImage& pressed,
                              const QImage& disabled)
{
    if (!m_button)
        return;
    // A null image clears that state's picture; current_picture then shows the normal one.
    m_button->setProperty(kNormal, QVariant::fromValue(normal));
    m_button->setProperty(kHover, QVariant::fromValue(hover));
    m_button->setProperty(kDown, QVariant::fromValue(pressed));
    m_button->setProperty(kDisabled, QVariant::fromValue(disabled));
    m_button->update();
}

DrawState PngControl::draw_state(const QWidget* button)
{
    const int state = button ? state_of(button) : 0;
    // A null button or a stored value outside 0 to 3 reads as Normal.
    return state >= 0 && state <= 3 ? static_cast<DrawState>(state) : DrawState::Normal;
}

QImage PngControl::current_picture(const QWidget* button)
{
    if (!button)
        return {};
    QImage picture;
    switch (state_of(button)) {
    case 1: picture = image_of(button, kHover); break;
    case 2: picture = image_of(button, kDown); break;
    case 3: picture = image_of(button, kDisabled); break;
    default: break;
    }
    // In state 1 without a hover picture, the normal picture is returned.
    return picture.isNull() ? image_of(button, kNormal) : picture;
}

// Shrinks a picture, never enlarges it, keeping its proportions until it fits the box.
QSize shrink_to_fit(QSize picture, QSize box)
{
    int w = picture.width();
    int h = picture.height();
    if (w > box.width()) {
        // 64-bit product so large sizes cannot overflow; 200×100 into a 100-wide box gives 100×50.
        // A zero width keeps its height.
        h = w > 0 ? static_cast<int>(static_cast<qint64>(h) * box.width() / w) : h;
        w = box.width();
    }
    // Second pass for height: 100×300 in a 200×150 box becomes 50×150.
    if (h > box.height()) {
        w = h > 0 ? static_cast<int>(static_cast<qint64>(w) * box.height() / h) : w;
        h = box.height();
    }
    return {w, h};
}

}  // namespace ui
