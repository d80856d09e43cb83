#pragma once
// What the user reads of a text on screen (GUI tests only): rich text as
// Qt renders it, plain text as it is. Message boxes are the ones the
// client's seam builds; tooltips go through the real tooltip label.

#include "client/ui/seams.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>
#include <QToolTip>

namespace testsupport {

inline QString shown_text(const QLabel& label)
{
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich)
        return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

// The text of the box the client shows for `request`; "<no label>" when
// the box has none.
inline QString shown_box_text(const ui::MessageBoxRequest& request)
{
    const auto box = ui::make_message_box(request);
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    return label ? shown_text(*label) : QStringLiteral("<no label>");
}

// The text the tooltip `tip` shows over `widget`; "<no tooltip>" when none
// appears.
inline QString shown_tool_tip(const QString& tip, QWidget* widget)
{
    QToolTip::showText(widget->mapToGlobal(QPoint(2, 2)), tip, widget);
    QString shown = QStringLiteral("<no tooltip>");
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* label = qobject_cast<QLabel*>(top);
            label && label->objectName() == QLatin1String("qtooltip_label") && label->isVisible())
            shown = shown_text(*label);
    QToolTip::hideText();
    return shown;
}

}  // namespace testsupport
