/*
 * Makes Chinese (China) the default locale, then loads Qt's own Chinese catalogs into the
 * application and returns how many took.
 */
#include "client/ui/chinese_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

int use_chinese_texts(QCoreApplication* app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // The locale is set before the null check, so it applies even without an application object.
    QLocale::setDefault(chinese);
    if (!app)
        return 0;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    int installed = 0;
    for (const char* catalog : {"qtbase", "qtwebengine"}) {
        // Parented to the application so it lives as long as it; a catalog that fails to load or
        // install is deleted at once.
        auto* translator = new QTranslator(app);
        if (translator->load(chinese, QString::fromLatin1(catalog), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator))
            ++installed;
        else
            delete translator;
    }
    return installed;
}

}  // namespace ui
