#pragma once
// 排名走势: one keyword's rank history. The chart, per engine the latest,
// best and last change, the table of every check (newest first), and its
// export to a workbook.

#include "client/ranking/history/trend.h"
#include "client/ranking/ui/trend_chart.h"

#include <QDialog>
#include <QString>

#include <vector>

class QTableWidget;

namespace ranking {

class TrendDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrendDialog)
public:
    // `checks` oldest first, as the history gives them. `unreadable` says
    // why the history could not be read and where the old file went; the
    // dialog shows it instead of the hint for an empty history. `extras`:
    // the competitors' checks, drawn and exported too, and the alerts,
    // marked on the chart.
    TrendDialog(const QString& keyword, std::vector<history::Check> checks,
                const QString& unreadable = {}, QWidget* parent = nullptr, TrendExtras extras = {});

private:
    QWidget* build_summary(const std::vector<history::EngineTrend>& trends,
                           const QString& unreadable);
    QTableWidget* build_table();
    void export_checks();

    QString m_keyword;
    std::vector<history::Check> m_checks;             // newest first, as the table shows them
    std::vector<history::Check> m_competitor_checks;  // newest first
};

// "2024-05-12 10:15:00", local time.
QString check_time_text(qint64 time_ms);

}  // namespace ranking
