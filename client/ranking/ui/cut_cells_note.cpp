/*
 * Shows an information box saying how many exported cells were cut at the spreadsheet's character
 * limit. A zero or negative count shows nothing.
 */
#include "client/ranking/ui/cut_cells_note.h"

#include "client/ui/seams.h"

#include <QString>

namespace ranking {

void tell_cut_cells(int cut_cells, QWidget* parent)
{
    if (cut_cells <= 0)
        return;
    ui::message_box(
        QStringLiteral("有%1个单元格超过Excel的32767个字符上限，已截断，末尾以“…”标出。")
            .arg(cut_cells),
        QStringLiteral("提示"), ui::Buttons::Ok, ui::Icon::Information, parent);
}

}  // namespace ranking
