#pragma once
// Text that comes from servers and pages (company names, addresses, scraped
// values) is shown as it is: no markup of theirs is rendered. A label is
// set to Qt::PlainText where it is made; a tooltip has no such switch.

#include <QString>

namespace ui {

// A tooltip that shows `text` literally: text that Qt would take for markup
// is escaped and marked as rich text, anything else is left as it is.
QString plain_tool_tip(const QString& text);

}  // namespace ui
