/*
 * Builds the results list's context menu once and carries out its entries. The constructor creates
 * every action and connects it, and the tree's context-menu signal pops the menu up. Each time the
 * menu opens, open_menu stores the current row's keyword and 360 result page in m_menu_keyword and
 * m_menu_page. The engine actions and the trend signal read those stored values later, when an
 * action fires. Export ignores that record and reads every top-level row of the results tree.
 */
#include "client/ranking/ui/results_menu.h"

#include "client/ranking/rank_search.h"
#include "client/ranking/rank_text.h"
#include "client/ranking/rank_urls.h"
#include "client/ranking/results_export.h"
#include "client/ranking/shared_text.h"
#include "client/ranking/ui/cut_cells_note.h"
#include "client/ui/app_context.h"
#include "client/ui/seams.h"

#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

namespace ranking {

namespace {

void inform(QWidget* parent, const QString& text)
{
    ui::message_box(text, QStringLiteral("信息："), ui::Buttons::Ok, ui::Icon::Information, parent);
}

// Each action's object name is its own label, so findChild can find the action by the text it
// shows.
QAction* add_item(QMenu* menu, const char* text)
{
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setObjectName(QString::fromUtf8(text));
    return action;
}

}  // namespace

ResultsMenu::ResultsMenu(const RankingControls& controls, ui::AppContext& context, QObject* parent)
    : QObject(parent), m_controls(controls), m_context(context)
{
    // The results tree is the menu's parent, so Qt deletes the menu along with the tree.
    m_menu = new QMenu(m_controls.results);
    m_menu->setObjectName(QStringLiteral("检索结果"));
    connect(add_item(m_menu, "S_百度"), &QAction::triggered, this, &ResultsMenu::open_on_baidu);
    connect(add_item(m_menu, "S_360"), &QAction::triggered, this, &ResultsMenu::open_on_360);
    add_item(m_menu, "S_谷歌");  // offered, does nothing
    connect(add_item(m_menu, "S_搜狗"), &QAction::triggered, this, &ResultsMenu::open_on_sogou);
    connect(add_item(m_menu, "导出查询结果"), &QAction::triggered, this,
            &ResultsMenu::export_results);
    m_trend = add_item(m_menu, "排名走势");
    // The lambda emits the keyword stored when the menu opened, not the item that is current at
    // click time.
    connect(m_trend, &QAction::triggered, this, [this] { Q_EMIT trend_requested(m_menu_keyword); });
    connect(add_item(m_menu, "竞争对手…"), &QAction::triggered, this,
            &ResultsMenu::competitors_requested);
    connect(add_item(m_menu, "排名提醒"), &QAction::triggered, this,
            &ResultsMenu::alert_rules_requested);
    // Qt emits this signal only when the tree's context menu policy is Qt::CustomContextMenu.
    connect(m_controls.results, &QTreeWidget::customContextMenuRequested, this,
            &ResultsMenu::open_menu);
}

void ResultsMenu::open_menu(const QPoint& /*at*/)
{
    // The tree's parent widget is used as the parent of every message box.
    QWidget* page = m_controls.results->parentWidget();
    // The worker may still be filling rows: neither the menu row nor the
    // export may read them now.
    if (m_controls.search_button->text() == QStringLiteral("取消检索")) {
        inform(page, QStringLiteral("正在检索中,请稍后..."));
        return;
    }
    // With no current item the stored keyword is empty. The engine actions then only say 没有数据 and
    // the trend action is disabled, but export still runs.
    const QTreeWidgetItem* row = m_controls.results->currentItem();
    m_menu_keyword = row ? row->text(kColumnKeyword) : QString();
    // The page number comes from the rank text in the 360 column. Only the 360 link uses it. With
    // no row it stays 0.
    m_menu_page = row ? page_of_rank(row->text(kColumn360).toStdString()) : 0;
    m_trend->setEnabled(!m_menu_keyword.isEmpty());
    // The menu pops up at the cursor, not at the point passed in, which is in viewport
    // coordinates.
    m_menu->popup(QCursor::pos());
}

void ResultsMenu::open_result(const QString& url)
{
    ui::open_url(url);
}

void ResultsMenu::open_on_baidu()
{
    // inform returns void, so this line shows the message and leaves in one statement.
    if (m_menu_keyword.isEmpty())
        return inform(m_controls.results->parentWidget(), QStringLiteral("没有数据"));
    open_result(QString::fromStdString(
        baidu_open_url(m_context.endpoints.baidu, m_menu_keyword.toStdString())));
}

void ResultsMenu::open_on_360()
{
    if (m_menu_keyword.isEmpty())
        return inform(m_controls.results->parentWidget(), QStringLiteral("没有数据"));
    // The 360 link also carries the stored result page and the value from so360_psid().
    open_result(QString::fromStdString(so360_open_url(m_context.endpoints.so360_results,
                                                      m_menu_keyword.toStdString(), m_menu_page,
                                                      so360_psid().get())));
}

void ResultsMenu::open_on_sogou()
{
    if (m_menu_keyword.isEmpty())
        return inform(m_controls.results->parentWidget(), QStringLiteral("没有数据"));
    open_result(QString::fromStdString(
        sogou_open_url(m_context.endpoints.sogou, m_menu_keyword.toStdString())));
}

void ResultsMenu::export_results()
{
    QWidget* page = m_controls.results->parentWidget();
    const QString chosen =
        ui::save_file_name(page, QStringLiteral("导出查询结果"), QStringLiteral("关键词排名.xlsx"),
                           QStringLiteral("Excel 工作簿 (*.xlsx)"), QStringLiteral("xlsx"));
    // An empty name means the dialog was cancelled, and nothing is written.
    if (chosen.isEmpty())
        return;
    // From here on the export writes to this completed name, not to the name the dialog returned.
    const std::string path = workbook_file_name(chosen.toStdString());
    // The dialog asked about the name as chosen; a file under the completed
    // name is not replaced unasked.
    if (path != chosen.toStdString() && QFileInfo::exists(QString::fromStdString(path)) &&
        ui::message_box(
            QStringLiteral("%1 已存在。\n要替换它吗？").arg(QString::fromStdString(path)), {},
            ui::Buttons::YesNo, ui::Icon::Question, page) != ui::Answer::Yes)
        return;
    std::vector<ExportRow> rows;
    // Rows are read in the tree's current order. Column kColumnKeyword + i goes into ExportRow
    // slot i, so columns outside kColumnKeyword..kColumnBing are not exported.
    for (int i = 0; i < m_controls.results->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_controls.results->topLevelItem(i);
        ExportRow row;
        for (int column = kColumnKeyword; column <= kColumnBing; ++column)
            row[static_cast<std::size_t>(column - kColumnKeyword)] =
                item->text(column).toStdString();
        rows.push_back(std::move(row));
    }
    const ExportResult result = ranking::export_results(path, rows);
    if (result.ok) {
        inform(page, QStringLiteral("导出成功"));
        // tell_cut_cells gets the export's cut_cells only after the success message has been
        // shown.
        tell_cut_cells(result.cut_cells, page);
    } else
        inform(page,
               QStringLiteral("导出失败，文件未能保存：%1").arg(QString::fromStdString(path)));
}

}  // namespace ranking
