#pragma once

#include "ui/View.h"

#include <QPointF>
#include <QString>
#include <vector>

namespace tallomar {

// The last days' earnings as an area under a line, oldest first, with today's point marked
// and its amount in a bubble above it.
struct WeekChart {
    std::vector<double> values; // US dollars per day
    QString todayLabel;
    double width = 0;
    double top = 0;      // from the frame's top edge to the plotting band
    double baseline = 0; // from the band's top down to the zero line
    double peak = 0;     // from the band's top down to the highest value

    static constexpr double height = 70;

    // A day below zero or not a number stands on the zero line: the line never leaves the frame.
    std::vector<QPointF> points() const;
    // Today's point; on the zero line at the right edge when there are no days.
    QPointF lastPoint() const;
    // How far the bubble's box is moved down from the frame's top.
    double tooltipDrop() const;
    bool showsPointer() const;

    ui::View body() const;

private:
    double zeroY() const { return top + baseline; }
    double largest() const;
};

} // namespace tallomar
