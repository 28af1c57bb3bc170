#pragma once

#include "ui/Alignment.h"
#include "ui/Font.h"

#include <QColor>
#include <optional>

namespace ui {

struct TextStyle {
    Font font{};
    QColor color = Qt::black;
    // Each line stands this far below the previous one and a single line takes this height,
    // the text centred in it; below the font's own line height it has no effect.
    std::optional<double> lineHeight{};
    // Lines beyond the limit are cut and the last one ends in "…"; none wraps freely.
    std::optional<int> lineLimit{};
    // With a line limit of one, the text first shrinks down to this share of its size.
    double minimumScale = 1;
    HAlign alignment = HAlign::leading;

    bool operator==(const TextStyle&) const = default;
};

} // namespace ui
