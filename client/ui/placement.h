#pragma once
// Every control stands where the window's design puts it, under the name the
// design gives it: pages and the shell name and place each control in one
// statement, with its rectangle (x, y, width, height) in its parent.

#include <QRect>
#include <QString>
#include <QWidget>

#include <utility>

namespace ui {

// Names `control` and puts it at `rect`; an empty name leaves it unnamed.
template <typename T>
T* place(T* control, const char* name, const QRect& rect)
{
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(rect);
    return control;
}

template <typename T>
T* place(T* control, const QString& name, const QRect& rect)
{
    control->setObjectName(name);
    control->setGeometry(rect);
    return control;
}

// A new T(args..., parent), named (UTF-8 text or a QString) and placed.
template <typename T, typename Name, typename... Args>
T* add(QWidget* parent, const Name& name, const QRect& rect, Args&&... args)
{
    return place(new T(std::forward<Args>(args)..., parent), name, rect);
}

}  // namespace ui
