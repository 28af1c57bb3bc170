#pragma once

#include "ui/View.h"

#include <QColor>
#include <QString>
#include <functional>

namespace tallomar {

// The small filled button of the strips and rows: a title centred on a rounded plate.
struct SmallButton {
    QString title;
    double width = 0;
    double height = 0;
    double radius = 0;
    QColor fill;
    QColor ink;
    bool enabled = true;
    std::function<void()> action;

    ui::View body() const;
};

} // namespace tallomar
