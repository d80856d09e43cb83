/*
 * Builds a Qt Charts view of one keyword's rank history. time_axis takes its range from the site's
 * checks only. position_axis takes its range from the site's and the competitors' checks together.
 * add_line turns each history into one or more QLineSeries, split by position_runs, with a single
 * legend entry. Competitors' checks are grouped by engine and then by site, in order of first
 * appearance. Alert marks sit at the site's own position at the alert's time. The returned view
 * owns the chart.
 */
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
#include <QScatterSeries>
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

// Competitors' times do not widen this axis; only the site's checks set it.
QDateTimeAxis* time_axis(const std::vector<history::EngineTrend>& trends)
{
    // With no checks at all, first and last stay 0. The span is then 0 and the axis covers half an
    // hour on either side of the epoch.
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
    // For example, a span of 30 minutes shows HH:mm:ss, a span of one day shows MM-dd HH:mm, and a
    // span of three days shows yyyy-MM-dd.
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
    // Without a range of places (no positions seen), the axis falls back to places 1 to 10.
    const int top = range ? range->top : 1;
    const int bottom = range ? range->bottom : 10;
    // Half a place beyond either end, so a point at the first place is not
    // cut by the edge.
    axis->setRange(top - 0.5, bottom + 0.5);
    // The axis is reversed so that place 1 is at the top and a better rank sits higher.
    axis->setReverse(true);
    axis->setLabelFormat(QStringLiteral("%d"));
    // Whole places only, at most about eight lines.
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(top);
    // For example, places 1 to 30 give 29 / 8.0 = 3.625, which rounds up to 4, so ticks fall at 1,
    // 5, 9 and so on. Places 3 to 5 give ceil(0.25) = 1, which is an interval of 1.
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
    // Reached only for a value outside the three listed engines.
    return Qt::gray;
}

namespace {

QString text_of(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One line, in pieces where positions are missing; the legend shows the
// first piece only and, when `switchable`, turns all of them off and on.
void add_line(QChart* chart, QAbstractAxis* x, QAbstractAxis* y, const QString& name,
              const QPen& pen, const std::vector<history::Check>& checks, bool switchable,
              const QString& object_name = {})
{
    // Each run from position_runs becomes its own series with the same name and pen. Every piece
    // after the first has its legend marker hidden, so a line shows only one entry.
    std::vector<QLineSeries*> pieces;
    for (const std::vector<history::Check>& run : history::position_runs(checks)) {
        auto* series = new QLineSeries;
        series->setName(name);
        series->setObjectName(object_name.isEmpty() ? name : object_name);
        series->setPen(pen);
        series->setPointsVisible(true);
        for (const history::Check& check : run)
            series->append(static_cast<qreal>(check.time_ms), *check.position);
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
        if (!pieces.empty()) {
            for (QLegendMarker* marker : chart->legend()->markers(series))
                marker->setVisible(false);
        }
        pieces.push_back(series);
    }
    // Site lines are passed in as not switchable, so their legend entries get no click handler.
    if (!switchable || pieces.empty())
        return;
    for (QLegendMarker* marker : chart->legend()->markers(pieces.front())) {
        // The lambda keeps its own copy of the pieces. The first piece's visibility decides
        // whether all of them are turned on or off.
        QObject::connect(marker, &QLegendMarker::clicked, marker, [marker, pieces] {
            const bool show = !pieces.front()->isVisible();
            for (QLineSeries* piece : pieces)
                piece->setVisible(show);
            // The entry stays, dimmed while its line is off.
            marker->setVisible(true);
            QColor label = marker->labelBrush().color();
            // The label is dimmed to 40% opacity while the line is off and restored to full when
            // it is back on.
            label.setAlphaF(show ? 1.0 : 0.4);
            marker->setLabelBrush(label);
        });
    }
}

// A competitor as the legend names it: its host, without the scheme and
// "www.", which every entry would repeat.
QString short_site(const std::string& site)
{
    QString text = QString::fromStdString(site);
    for (const QString& prefix : {QStringLiteral("http://"), QStringLiteral("https://")})
        if (text.startsWith(prefix))
            text = text.mid(prefix.size());
    if (text.startsWith(QStringLiteral("www.")))
        text = text.mid(4);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// The site's place on `engine` at `time_ms`, where an alert is marked.
std::optional<int> place_at(const std::vector<history::EngineTrend>& trends, Engine engine,
                            std::int64_t time_ms)
{
    // The first site check on the same engine with exactly the alert's time wins. If none matches,
    // the alert gets no mark.
    for (const history::EngineTrend& trend : trends)
        if (trend.engine == engine)
            for (const history::Check& check : trend.checks)
                if (check.time_ms == time_ms)
                    return check.position;
    return std::nullopt;
}

}  // namespace

QChartView* build_trend_chart(const std::vector<history::EngineTrend>& trends, QWidget* parent,
                              const TrendExtras& extras)
{
    auto* chart = new QChart;
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(small_font());

    // All site and competitor checks are gathered so that the position axis covers both.
    std::vector<history::Check> all;
    for (const history::EngineTrend& trend : trends)
        all.insert(all.end(), trend.checks.begin(), trend.checks.end());
    all.insert(all.end(), extras.competitors.begin(), extras.competitors.end());
    QDateTimeAxis* x = time_axis(trends);
    QValueAxis* y = position_axis(history::position_range(all));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);

    for (const history::EngineTrend& trend : trends) {
        QPen pen(engine_colour(trend.engine));
        pen.setWidthF(2);
        // The site's own lines use a solid pen of width 2, and they cannot be switched off.
        add_line(chart, x, y, text_of(engine_caption(trend.engine)), pen, trend.checks, false);
    }
    // Each competitor's line per engine, in the engine's colour, lighter.
    for (const history::EngineTrend& trend : history::engine_trends(extras.competitors)) {
        // Sites are listed in order of first appearance, which is the order their lines and legend
        // entries are added.
        std::vector<std::string> sites;
        for (const history::Check& check : trend.checks)
            if (std::find(sites.begin(), sites.end(), check.competitor) == sites.end())
                sites.push_back(check.competitor);
        for (const std::string& site : sites) {
            std::vector<history::Check> own;
            for (const history::Check& check : trend.checks)
                if (check.competitor == site)
                    own.push_back(check);
            QPen pen(engine_colour(trend.engine).lighter(150));
            pen.setWidthF(1.2);
            pen.setStyle(Qt::DashLine);
            const QString engine = text_of(engine_caption(trend.engine)) + QStringLiteral(" · ");
            add_line(chart, x, y, engine + short_site(site), pen, own, true,
                     engine + QString::fromStdString(site));
        }
    }
    if (!extras.alerts.empty()) {
        auto* marks = new QScatterSeries;
        marks->setName(QStringLiteral("提醒"));
        marks->setObjectName(QStringLiteral("提醒标记"));
        marks->setColor(QColor(0xE5, 0x39, 0x35));
        marks->setBorderColor(Qt::white);
        marks->setMarkerSize(11);
        // Alerts with no matching site check are skipped. The series and its legend entry are
        // still added even if every alert was skipped.
        for (const history::AlertEvent& alert : extras.alerts)
            if (const std::optional<int> place = place_at(trends, alert.engine, alert.time_ms))
                marks->append(static_cast<qreal>(alert.time_ms), *place);
        chart->addSeries(marks);
        marks->attachAxis(x);
        marks->attachAxis(y);
    }

    // The view takes ownership of the chart, and the caller's parent owns the view.
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QStringLiteral("走势图"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setBackgroundBrush(Qt::white);
    view->setStyleSheet(
        QStringLiteral("QChartView { border: 1px solid #E3E8EF; background: white; }"));
    return view;
}

}  // namespace ranking
