#pragma once
// Every text of the program is Chinese, so Qt's own texts are too (the
// standard buttons, the file dialog, the web engine's menus and error
// pages), whatever the system's locale.

class QCoreApplication;

namespace ui {

// Makes Chinese (China) the default locale and installs Qt's Chinese
// catalogs of qtbase and qtwebengine into `app`; the number installed.
// Call before the first widget and before the web engine starts, which
// takes its language from the default locale.
int use_chinese_texts(QCoreApplication* app);

}  // namespace ui
