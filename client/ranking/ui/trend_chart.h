#pragma once
// The chart of a keyword's positions over time: one line per engine, the
// position axis upside down (1 at the top) and zoomed to the places seen;
// a check without a position (a failure, not in the top 100) leaves a gap.

#include "client/ranking/history/trend.h"

#include <QColor>

#include <vector>

class QChartView;
class QWidget;

namespace ranking {

// Baidu deep blue, 360 the service green, Sogou orange.
QColor engine_colour(Engine engine);

QChartView* build_trend_chart(const std::vector<history::EngineTrend>& trends, QWidget* parent);

}  // namespace ranking
