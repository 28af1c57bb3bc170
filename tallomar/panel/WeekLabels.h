#pragma once

#include "ui/View.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <vector>

namespace tallomar {

// The weekday names under the week chart, oldest first; the last reads "hoy" when it is today.
struct WeekLabels {
    std::vector<QDateTime> dates;
    double width = 0;
    QDateTime now;
    QTimeZone zone; // the user's calendar

    static constexpr double height = 13;

    std::vector<QString> texts() const;
    ui::View body() const;
};

} // namespace tallomar
