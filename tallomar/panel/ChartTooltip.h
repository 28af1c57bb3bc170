#pragma once

#include "ui/View.h"

#include <QString>

namespace tallomar {

// The week chart's bubble over today's point, with a pointer under it when asked.
struct ChartTooltip {
    QString text;
    bool pointer = false;

    static constexpr double bubbleHeight = 22;

    ui::View body() const;
};

} // namespace tallomar
