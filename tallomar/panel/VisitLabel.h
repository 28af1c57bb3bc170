#pragma once

#include "ui/View.h"

#include <QColor>

namespace tallomar {

// "Visitar sitio" and an arrow pointing out, in one ink; the card gives it its box.
struct VisitLabel {
    QColor ink;

    ui::View body() const;
};

} // namespace tallomar
