#pragma once
// Programs a GUI test starts run the way the test itself does: with no
// screen, and the browser engine without its sandbox and GPU.

#include <QProcessEnvironment>
#include <QString>

namespace testsupport {

inline void run_offscreen(QProcessEnvironment& environment)
{
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       QStringLiteral("--disable-gpu --no-sandbox"));
}

}  // namespace testsupport
