#pragma once

#include "ui/Context.h"
#include "ui/Layout.h"
#include "ui/Store.h"
#include "ui/View.h"

#include <QImage>
#include <functional>
#include <optional>

// Evaluates a view body as a host does, one frame at a time with the state it keeps between
// frames, and renders it offscreen.
class ViewFrames {
public:
    using Body = std::function<ui::View(ui::Context&)>;

    ui::Environment environment{};
    // The next frame the last evaluation asked for, if any.
    std::optional<double> nextFrame;

    ui::View evaluate(const Body& body, double now = 0)
    {
        store_.beginPass();
        ui::Context context(store_, now, environment);
        ui::View view = body(context);
        store_.endPass();
        nextFrame = context.nextFrame();
        return view;
    }

    QImage render(const Body& body, QSizeF size, double now = 0)
    {
        return ui::render(evaluate(body, now), size, environment.displayScale);
    }

private:
    ui::Store store_;
};
