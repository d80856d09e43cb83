#pragma once
// Controls found by the names the design gives them; a name that finds
// nothing fails the test there, naming the control (GUI tests only).

#include "client/ui/find_control.h"

#include <QObject>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace testsupport {

// The control `name` anywhere below `root` (a page shown on its own, say).
template <typename T = QWidget>
T* control_below(const QObject* root, const char* name)
{
    T* found = root->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The control `name` of `window` itself, not of a window it owns.
template <typename T = QWidget>
T* control_of_window(QWidget* window, const char* name)
{
    T* found = ui::find_control<T>(window, QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

}  // namespace testsupport
