#pragma once
// Picture buttons reached by keyboard: Tab stops at them (a click with the
// mouse does not move the focus), Enter and Space press them, and they
// carry the name a screen reader says.

#include <QString>

class QAbstractButton;
class QPainter;
class QRect;
class QWidget;

namespace ui {

// Tab focus, Enter/Return clicks (Space does already), and `name` as the
// accessible name (the caption or tooltip when empty).
void take_keyboard(QAbstractButton* button, const QString& name = {});

// The focus frame of a picture button, drawn over its picture: light on
// the skins' blues, with a dark inner line for the light pages.
void draw_focus_frame(QPainter& painter, const QRect& rect);

}  // namespace ui
