#pragma once

#include "ui/Context.h"
#include "ui/TextStyle.h"
#include "ui/View.h"

#include <QString>

namespace tallomar {

// A text that breathes between full opacity and 0.35 over 1.6 seconds, eased in and out. The
// phase comes from the clock, so every pulsing text on screen pulses in step; under reduce
// motion it stands still at full opacity. The pulse fades the text's own colour, which draws
// without an offscreen layer on each of its frames.
struct PulsingText {
    static constexpr double period = 1.6;

    QString text;
    ui::TextStyle style;

    ui::View body(ui::Context& context) const;
    static double opacity(double seconds);
};

} // namespace tallomar
