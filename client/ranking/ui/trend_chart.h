#pragma once
// The chart of a keyword's positions over time: one line per engine, the
// position axis upside down (1 at the top) and zoomed to the places seen;
// a check without a position (a failure, not in the top 100) leaves a gap.
// Competitors' lines are lighter and dashed, one legend entry each, which
// switches its line off and on; the alerts of the site's searches are red
// marks on its line.

#include "client/ranking/history/alerts.h"
#include "client/ranking/history/trend.h"

#include <QColor>

#include <vector>

class QChartView;
class QWidget;

namespace ranking {

// Baidu deep blue, 360 the service green, Sogou orange.
QColor engine_colour(Engine engine);

// What the chart shows besides the site's lines.
struct TrendExtras {
    std::vector<history::Check> competitors;  // competitors' checks, oldest first
    std::vector<history::AlertEvent> alerts;
};

QChartView* build_trend_chart(const std::vector<history::EngineTrend>& trends, QWidget* parent,
                              const TrendExtras& extras = {});

}  // namespace ranking
