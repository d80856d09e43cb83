/*
 * Sets Chinese (China) as the default locale and installs Qt's qtbase catalog for it.
 */
#include "update/ui/chinese_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace update_ui {

bool use_chinese_texts(QCoreApplication* app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // The default locale is set even without an application.
    QLocale::setDefault(chinese);
    if (!app)
        return false;
    auto* translator = new QTranslator(app);
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        return true;
    // A translator that failed to load or install is freed here; a successful one is owned by app.
    delete translator;
    return false;
}

}  // namespace update_ui
