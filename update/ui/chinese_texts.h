#pragma once
// The updater speaks Chinese like the client: Qt's own texts (the standard
// buttons of its boxes) too, whatever the system's locale.

class QCoreApplication;

namespace update_ui {

// Chinese (China) as the default locale and Qt's qtbase catalog of it
// installed into `app`; false when the catalog is missing.
bool use_chinese_texts(QCoreApplication* app);

}  // namespace update_ui
