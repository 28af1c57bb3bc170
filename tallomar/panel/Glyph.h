#pragma once

#include "ui/View.h"

#include <QColor>
#include <QSizeF>
#include <QString>

namespace tallomar {

// A menu-bar icon in the bar-full film, drawn at the size of the real symbol's visible ink.
struct Glyph {
    QString name;
    double scale = 1;
    QColor color = Qt::white;

    // The ink at scale 1; names without a measured ink take 12 by 10.
    static QSizeF ink(const QString& name);
    // The symbol stretched to its ink times `scale`, centred in a frame of 24 by 20 times `scale`.
    ui::View body() const;
};

} // namespace tallomar
