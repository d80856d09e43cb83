#include "client/ranking/ui/trend_chart.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFont>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace ranking {

namespace {

constexpr qint64 kHourMs = 3600 * 1000;
constexpr qint64 kDayMs = 24 * kHourMs;

QFont small_font()
{
    QFont font;
    font.setPixelSize(11);
    return font;
}

void style_axis(QAbstractAxis* axis)
{
    axis->setLabelsFont(small_font());
    axis->setLabelsColor(QColor(0x54, 0x6E, 0x7A));
    axis->setGridLineColor(QColor(0xEC, 0xEF, 0xF1));
    axis->setLinePenColor(QColor(0xCF, 0xD8, 0xDC));
}

QDateTimeAxis* time_axis(const std::vector<history::EngineTrend>& trends)
{
    qint64 first = 0;
    qint64 last = 0;
    bool any = false;
    for (const history::EngineTrend& trend : trends) {
        for (const history::Check& check : trend.checks) {
            first = any ? std::min<qint64>(first, check.time_ms) : check.time_ms;
            last = any ? std::max<qint64>(last, check.time_ms) : check.time_ms;
            any = true;
        }
    }
    auto* axis = new QDateTimeAxis;
    const qint64 span = last - first;
    // The checks spread over the width, whatever their span; a single
    // moment still gets an hour to stand in.
    const qint64 room = span == 0 ? kHourMs / 2 : std::max<qint64>(span / 20, 1);
    axis->setRange(QDateTime::fromMSecsSinceEpoch(first - room),
                   QDateTime::fromMSecsSinceEpoch(last + room));
    axis->setFormat(span < kHourMs      ? QStringLiteral("HH:mm:ss")
                    : span < 2 * kDayMs ? QStringLiteral("MM-dd HH:mm")
                                        : QStringLiteral("yyyy-MM-dd"));
    // Seconds apart (two searches in a row): a label at either end says it all.
    axis->setTickCount(span < 10 * 1000 ? 2 : 5);
    style_axis(axis);
    return axis;
}

QValueAxis* position_axis(const std::optional<history::PositionRange>& range)
{
    auto* axis = new QValueAxis;
    const int top = range ? range->top : 1;
    const int bottom = range ? range->bottom : 10;
    // Half a place beyond either end, so a point at the first place is not
    // cut by the edge.
    axis->setRange(top - 0.5, bottom + 0.5);
    axis->setReverse(true);
    axis->setLabelFormat(QStringLiteral("%d"));
    // Whole places only, at most about eight lines.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(top);
    axis->setTickInterval(std::max(1.0, std::ceil((bottom - top) / 8.0)));
    axis->setTitleText(QStringLiteral("排名"));
    axis->setTitleFont(small_font());
    style_axis(axis);
    return axis;
}

}  // namespace

QColor engine_colour(Engine engine)
{
    switch (engine) {
    case Engine::Baidu: return QColor(0x15, 0x65, 0xC0);
    case Engine::So360: return QColor(101, 191, 5);
    case Engine::Sogou: return QColor(0xFB, 0x8C, 0x00);
    }
    return Qt::gray;
}

QChartView* build_trend_chart(const std::vector<history::EngineTrend>& trends, QWidget* parent)
{
    auto* chart = new QChart;
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(small_font());

    std::vector<history::Check> all;
    for (const history::EngineTrend& trend : trends)
        all.insert(all.end(), trend.checks.begin(), trend.checks.end());
    QDateTimeAxis* x = time_axis(trends);
    QValueAxis* y = position_axis(history::position_range(all));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    for (const history::EngineTrend& trend : trends) {
        bool first_run = true;
        for (const std::vector<history::Check>& run : history::position_runs(trend.checks)) {
            auto* series = new QLineSeries;
            series->setName(
                QString::fromUtf8(engine_caption(trend.engine).data(),
                                  static_cast<qsizetype>(engine_caption(trend.engine).size())));
            QPen pen(engine_colour(trend.engine));
            pen.setWidthF(2);
            series->setPen(pen);
            series->setPointsVisible(true);
            for (const history::Check& check : run)
                series->append(static_cast<qreal>(check.time_ms), *check.position);
            chart->addSeries(series);
            series->attachAxis(x);
            series->attachAxis(y);
            // One legend entry per engine, however many pieces its line has.
            if (!first_run) {
                for (QLegendMarker* marker : chart->legend()->markers(series))
                    marker->setVisible(false);
            }
            first_run = false;
        }
    }

    auto* view = new QChartView(chart, parent);
    view->setObjectName(QStringLiteral("走势图"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setBackgroundBrush(Qt::white);
    view->setStyleSheet(
        QStringLiteral("QChartView { border: 1px solid #E3E8EF; background: white; }"));
    return view;
}

}  // namespace ranking
