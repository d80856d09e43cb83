#pragma once
// The row menu of the results list (检索结果): open a result on an engine's
// own page in the desktop's browser, export the list to a workbook, or see
// the row keyword's rank history (排名走势, after the others), and, beside
// it, the account's competitors (竞争对手…) and alert rules (排名提醒).

#include "client/ranking/ui/ranking_controls.h"

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QPoint;

namespace ui {
struct AppContext;
}

namespace ranking {

class ResultsMenu final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultsMenu)
public:
    ResultsMenu(const RankingControls& controls, ui::AppContext& context, QObject* parent);

Q_SIGNALS:
    void trend_requested(const QString& keyword);
    void competitors_requested();
    void alert_rules_requested();

private:
    void open_menu(const QPoint& at);
    void open_on_baidu();
    void open_on_360();
    void open_on_sogou();
    void open_result(const QString& url);
    void export_results();

    RankingControls m_controls;
    ui::AppContext& m_context;
    QMenu* m_menu = nullptr;
    QAction* m_trend = nullptr;
    // The row the menu acts on, recorded each time it opens.
    QString m_menu_keyword;
    int m_menu_page = 0;
};

}  // namespace ranking
