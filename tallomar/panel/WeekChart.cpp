/*
 * Turns the daily values into points scaled to the largest one, then draws the area, a dotted zero
 * line and the trace through them. The marker and the tooltip go in an overlay aligned to the top
 * left, so their offsets use the same coordinates as the points. points is the single source of
 * positions: lastPoint and, through it, tooltipDrop derive from it.
 */
#include "tallomar/panel/WeekChart.h"

#include "tallomar/core/Theme.h"
#include "tallomar/panel/ChartTooltip.h"

#include <QPainterPath>
#include <algorithm>

namespace tallomar {

using namespace ui;

namespace {

// The comparison is false for NaN as well as for negative values, so both become 0 before they can
// reach the maximum or a coordinate.
double plotted(double value) { return value > 0 ? value : 0; }

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

QPainterPath line(const std::vector<QPointF>& points)
{
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    return path;
}

// Closes the line into an area by dropping from the last point to the zero line and running back
// under the first. No points give an empty path.
QPainterPath areaPath(const std::vector<QPointF>& points, double zeroY)
{
    QPainterPath path = line(points);
    if (points.empty())
        return path;
    path.lineTo(points.back().x(), zeroY);
    path.lineTo(points.front().x(), zeroY);
    path.closeSubpath();
    return path;
}

} // namespace

double WeekChart::largest() const
{
    double most = 0;
    for (double value : values)
        most = std::max(most, plotted(value));
    return most;
}

std::vector<QPointF> WeekChart::points() const
{
    // The lower bound avoids dividing by zero when no value is positive; all points then lie on
    // the zero line.
    const double scale = std::max(largest(), 0.000001);
    const size_t count = values.size();
    std::vector<QPointF> result;
    result.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // With `top` 4, `baseline` 60 and `peak` 10 the zero line is at 64: the largest value
        // lands at 64 - 50 = 14, half of it at 39. A single day goes to the right edge, which also
        // avoids dividing by `count` - 1 = 0.
        const double x = count >= 2 ? double(i) * width / double(count - 1) : width;
        result.emplace_back(x, zeroY() - plotted(values[i]) / scale * (baseline - peak));
    }
    return result;
}

QPointF WeekChart::lastPoint() const
{
    const auto all = points();
    return all.empty() ? QPointF(width, zeroY()) : all.back();
}

// Leaves 10.6 between the bubble's box and the point; for a high point the result is held at 0 so
// the box doesn't rise above the frame.
double WeekChart::tooltipDrop() const { return std::max(lastPoint().y() - 10.6 - ChartTooltip::bubbleHeight, 0.0); }

bool WeekChart::showsPointer() const { return largest() > 0; }

View WeekChart::body() const
{
    const auto all = points();
    const double zero = zeroY();
    const double right = width;
    // Paths are in the frame's coordinates; shapes (unlike a canvas) may draw past the frame,
    // as the marker does at the right edge.
    const auto inFrame = [](QPainterPath path) {
        return Shape([path](const QRectF& rect) { return path.translated(rect.topLeft()); });
    };
    // Half a point down, the 1-point stroke covers exactly the row from `zero` to `zero` + 1.
    QPainterPath rule(QPointF(0, zero + 0.5));
    rule.lineTo(right, zero + 0.5);
    const View area = shape(inFrame(areaPath(all, zero)),
                            ShapeStyle{.fill = Paint::linear({{0, withAlpha(Theme::accentArea(), 0.28)},
                                                              {1, withAlpha(Theme::accentArea(), 0)}})});
    const View zeroRule = shape(inFrame(rule), ShapeStyle{.stroke = Paint(QColor::fromRgbF(1, 1, 1, 0.18)),
                                                          .strokeStyle = {.width = 1, .cap = Qt::RoundCap, .dashes = {1, 4}}});
    const View trace = shape(inFrame(line(all)),
                             ShapeStyle{.stroke = Paint(Theme::accent()),
                                        .strokeStyle = {.width = 1.5, .cap = Qt::RoundCap, .join = Qt::RoundJoin}});
    const QPointF last = lastPoint();
    // The offset places the circle's top-left corner, so half the diameter is taken off to centre
    // it on the point. The last point is at x = `width`, so the halo of 12 reaches 6 past the
    // edge.
    const auto marker = [&](double diameter, const ShapeStyle& style) {
        return shape(Shape::circle(), style).frame(diameter, diameter).offset(last.x() - diameter / 2, last.y() - diameter / 2);
    };
    const View halo = marker(12, ShapeStyle{.fill = Paint(withAlpha(Theme::accent(), 0.2))});
    const View dot = marker(7, ShapeStyle{.fill = Paint(Theme::panel()), .stroke = Paint(Theme::accent()), .strokeStyle = {.width = 1.5}});
    // The box is 12 wider than the chart and trailing-aligned, which lets the bubble extend past
    // the right edge.
    const View tooltip = ChartTooltip{todayLabel, showsPointer()}
                             .body()
                             .frame(width + 12, std::nullopt, Alignment::trailing())
                             .offset(0, tooltipDrop());
    return zstack({area, zeroRule, trace}).frame(width, height).overlay(zstack({halo, dot, tooltip}, Alignment::topLeading()),
                                                                         Alignment::topLeading());
}

} // namespace tallomar
