/*
 * Shares one frame among all scopes of a view tree, so a wake-up asked for in any scope counts for
 * the whole frame.
 */
#include "ui/Context.h"

#include <algorithm>

namespace ui {

Context::Context(Store& store, double now, const Environment& environment)
    : frame_(std::make_shared<Frame>(Frame{store, now, environment, std::nullopt}))
{
}

Context Context::scope(const QString& id) const { return Context(frame_, prefix_ + id + QLatin1Char('/')); }

double Context::timeline(double interval)
{
    // The shortest request wins: 0.5 and then 0.1 leaves 0.1.
    frame_->nextFrame = std::min(frame_->nextFrame.value_or(interval), interval);
    return frame_->now;
}

} // namespace ui
