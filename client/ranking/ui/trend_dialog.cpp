/*
 * A dialog that shows one keyword's rank history: a title, a summary per engine, the trend chart,
 * a table of every check, and export. The constructor builds engine trends from the checks in the
 * order given, whose last check per engine is taken as the latest. It then reverses m_checks so
 * the table lists the newest first. Competitor checks go to the chart first; only after that are
 * they moved into m_competitor_checks and reversed for export. export_checks writes both lists in
 * their reversed order.
 */
#include "client/ranking/ui/trend_dialog.h"

#include "client/ranking/history/check.h"
#include "client/ranking/history/history_export.h"
#include "client/ranking/ui/cut_cells_note.h"
#include "client/ranking/ui/trend_chart.h"
#include "client/ui/artwork.h"
#include "client/ui/plain_text.h"
#include "client/ui/seams.h"

#include <QChartView>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ranking {

namespace {

// The selectors match the object names and role properties set below, so renaming one of those
// drops its style.
constexpr const char* kStyle = R"(
QDialog#排名走势 { background: white; }
QLabel#走势标题 { color: #1565C0; font-size: 14px; font-weight: bold; }
QLabel[role="engine"] { font-weight: bold; }
QLabel[role="summary"] { color: #37474F; }
QTableWidget { border: 1px solid #E3E8EF; gridline-color: #ECEFF1; color: #37474F;
               alternate-background-color: #F5F5F5; selection-background-color: #E3F2FD;
               selection-color: #1565C0; }
QHeaderView::section { background: #F5F5F5; color: #546E7A; border: none;
                       border-bottom: 1px solid #E3E8EF; padding: 4px; }
QPushButton { background: #1565C0; color: white; border: none; border-radius: 3px;
              padding: 5px 18px; }
QPushButton:hover { background: #42A5F5; }
QPushButton#关闭 { background: #616161; }
QPushButton#关闭:hover { background: #757575; }
)";

QString text_of(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// fromMSecsSinceEpoch gives local time, so the date shown is the local date.
QString date_of(qint64 time_ms)
{
    return QDateTime::fromMSecsSinceEpoch(time_ms).toString(QStringLiteral("yyyy-MM-dd"));
}

QLabel* summary_label(const QString& text, const char* role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("role", QString::fromUtf8(role));
    // Plain text keeps rank texts taken from the engines' pages from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

// The time shown is local time, to the second.
QString check_time_text(qint64 time_ms)
{
    return QDateTime::fromMSecsSinceEpoch(time_ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TrendDialog::TrendDialog(const QString& keyword, std::vector<history::Check> checks,
                         const QString& unreadable, QWidget* parent, TrendExtras extras)
    : QDialog(parent), m_keyword(keyword)
{
    setObjectName(QStringLiteral("排名走势"));
    setWindowTitle(QStringLiteral("排名走势 - ") + keyword);
    setWindowIcon(ui::art::pixmap(ui::art::app_icon));
    setStyleSheet(QString::fromUtf8(kStyle));
    resize(780, 600);

    // The trends are computed before checks is moved. Each trend's last check is shown as the
    // latest.
    const std::vector<history::EngineTrend> trends = history::engine_trends(checks);
    m_checks = std::move(checks);
    std::reverse(m_checks.begin(), m_checks.end());

    auto* title = new QLabel(QStringLiteral("“%1”的排名走势").arg(keyword), this);
    title->setObjectName(QStringLiteral("走势标题"));
    title->setTextFormat(Qt::PlainText);

    auto* export_button = new QPushButton(QStringLiteral("导出"), this);
    export_button->setObjectName(QStringLiteral("导出走势"));
    // Export is disabled when the site has no checks, even if there are competitor checks.
    export_button->setEnabled(!m_checks.empty());
    auto* close_button = new QPushButton(QStringLiteral("关闭"), this);
    close_button->setObjectName(QStringLiteral("关闭"));
    connect(export_button, &QPushButton::clicked, this, &TrendDialog::export_checks);
    connect(close_button, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(export_button);
    buttons->addWidget(close_button);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(build_summary(trends, unreadable));
    QChartView* chart = build_trend_chart(trends, this, extras);
    // This must stay after build_trend_chart, which reads extras.competitors. Moving it earlier
    // would leave the chart with no competitor lines.
    m_competitor_checks = std::move(extras.competitors);
    std::reverse(m_competitor_checks.begin(), m_competitor_checks.end());
    chart->setMinimumHeight(260);
    // The stretch factors give the chart and the table space in the ratio 3 to 2.
    layout->addWidget(chart, 3);
    layout->addWidget(build_table(), 2);
    layout->addLayout(buttons);
}

QWidget* TrendDialog::build_summary(const std::vector<history::EngineTrend>& trends,
                                    const QString& unreadable)
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(18);
    int row = 0;
    // Searching again cannot bring back a history that could not be read:
    // say so, and where the old file is.
    if (!unreadable.isEmpty()) {
        auto* problem = summary_label(unreadable, "summary", box);
        problem->setObjectName(QStringLiteral("走势摘要"));
        problem->setWordWrap(true);
        problem->setStyleSheet(QStringLiteral("color: #FB8C00;"));
        grid->addWidget(problem, row++, 0, 1, 4);
    }
    // Without trends, only the unreadable note or the empty-history note is shown.
    if (trends.empty()) {
        if (unreadable.isEmpty()) {
            auto* none = summary_label(QStringLiteral("暂无排名记录：检索一次后这里会显示走势。"),
                                       "summary", box);
            none->setObjectName(QStringLiteral("走势摘要"));
            // Row 0 is free here because this label is added only when there is no unreadable
            // note.
            grid->addWidget(none, 0, 0);
        }
        return box;
    }
    for (const history::EngineTrend& trend : trends) {
        const QString key = text_of(engine_key(trend.engine));
        auto* engine = summary_label(text_of(engine_caption(trend.engine)), "engine", box);
        engine->setStyleSheet(QStringLiteral("color: %1;").arg(engine_colour(trend.engine).name()));

        // The last check of the trend is taken as the latest, so each trend is expected to hold at
        // least one check.
        const history::Check& latest = trend.checks.back();
        const QString best = trend.best ? QStringLiteral("最佳：%1（%2）")
                                              .arg(QString::fromStdString(trend.best->rank_text),
                                                   date_of(trend.best->time_ms))
                                        : QStringLiteral("最佳：暂无");
        QString change = QStringLiteral("最近变化：无");
        if (trend.last_change) {
            const history::Change& c = *trend.last_change;
            change = QStringLiteral("最近变化：%1（%2 → %3，%4）")
                         .arg(QString::fromStdString(history::change_words(c.before, c.after)),
                              QString::fromStdString(c.before.rank_text),
                              QString::fromStdString(c.after.rank_text), date_of(c.after.time_ms));
        }
        const QString texts[] = {
            QStringLiteral("最新：") + QString::fromStdString(latest.rank_text), best, change};
        const char* names[] = {"最新", "最佳", "最近变化"};
        grid->addWidget(engine, row, 0);
        for (int i = 0; i < 3; ++i) {
            QLabel* label = summary_label(texts[i], "summary", box);
            // The object name joins the label's name and the engine key, for example "最佳_"
            // followed by the key.
            label->setObjectName(QStringLiteral("%1_%2").arg(QString::fromUtf8(names[i]), key));
            grid->addWidget(label, row, i + 1);
        }
        ++row;
    }
    // Column 3, which holds the change text, takes up any extra width.
    grid->setColumnStretch(3, 1);
    return box;
}

QTableWidget* TrendDialog::build_table()
{
    const QStringList titles = {QStringLiteral("时间"), QStringLiteral("引擎"),
                                QStringLiteral("排名"), QStringLiteral("匹配地址")};
    // There is one row per site check, newest first after the constructor's reverse.
    auto* table =
        new QTableWidget(static_cast<int>(m_checks.size()), static_cast<int>(titles.size()), this);
    table->setObjectName(QStringLiteral("排名记录"));
    table->setHorizontalHeaderLabels(titles);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(0, 150);
    table->setColumnWidth(1, 60);
    table->setColumnWidth(2, 110);
    for (int row = 0; row < static_cast<int>(m_checks.size()); ++row) {
        const history::Check& check = m_checks[static_cast<std::size_t>(row)];
        const QString cells[] = {check_time_text(check.time_ms),
                                 text_of(engine_caption(check.engine)),
                                 QString::fromStdString(check.rank_text),
                                 QString::fromStdString(history::shown_address(check.address))};
        for (int column = 0; column < 4; ++column)
            table->setItem(row, column, new QTableWidgetItem(cells[column]));
        // Rank texts and addresses come from the engines' pages: shown as
        // they are, never as markup.
        table->item(row, 2)->setToolTip(ui::plain_tool_tip(cells[2]));
        // An empty address gets no tooltip; its cell shows whatever shown_address makes of it.
        if (!check.address.empty())
            table->item(row, 3)->setToolTip(ui::plain_tool_tip(cells[3]));
    }
    return table;
}

void TrendDialog::export_checks()
{
    // The suggested file name is the keyword followed by 排名走势.xlsx.
    const QString chosen = ui::save_file_name(this, QStringLiteral("导出排名走势"),
                                              m_keyword + QStringLiteral("排名走势.xlsx"),
                                              QStringLiteral("Excel 工作簿 (*.xlsx)"));
    if (chosen.isEmpty())
        return;
    const std::string path = workbook_file_name(chosen.toStdString());
    // The site's and the competitors' checks are both written newest first, as the constructor
    // reversed them.
    const ExportResult result = history::export_history(path, m_checks, m_competitor_checks);
    if (result.ok) {
        ui::message_box(QStringLiteral("导出成功"), QStringLiteral("信息："), ui::Buttons::Ok,
                        ui::Icon::Information, this);
        tell_cut_cells(result.cut_cells, this);
    } else
        ui::message_box(
            QStringLiteral("导出失败，文件未能保存：%1").arg(QString::fromStdString(path)),
            QStringLiteral("信息："), ui::Buttons::Ok, ui::Icon::Information, this);
}

}  // namespace ranking
