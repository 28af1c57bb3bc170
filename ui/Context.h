#pragma once

#include "ui/Animation.h"
#include "ui/Store.h"

#include <optional>

namespace ui {

// What a view body may read while it is evaluated: the monotonic time of this frame, the
// reduce-motion setting and its view-local state. Moving values ask for the next frame.
class Context {
public:
    Context(Store& store, double now, bool reduceMotion) : store_(store), now_(now), reduceMotion_(reduceMotion) {}

    double now() const { return now_; }
    bool reduceMotion() const { return reduceMotion_; }
    Store& store() { return store_; }

    // A value that moves to `target` along `animation` whenever `target` changes; it starts at
    // the first target it is given.
    double animated(const QString& key, double target, const Animation& animation);
    // Asks to be evaluated again within `interval` seconds; gives the frame's time.
    double timeline(double interval);
    // The soonest next frame any view asked for.
    std::optional<double> nextFrame() const { return nextFrame_; }

private:
    Store& store_;
    double now_;
    bool reduceMotion_;
    std::optional<double> nextFrame_;
};

} // namespace ui
