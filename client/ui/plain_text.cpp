/*
 * Text Qt might read as markup is escaped and wrapped in qt tags, so it shows literally.
 */
#include "client/ui/plain_text.h"

#include <QTextDocument>

namespace ui {

QString plain_tool_tip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

}  // namespace ui
