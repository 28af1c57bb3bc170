#include "ui/Context.h"

#include <algorithm>

namespace ui {
namespace {

struct Motion {
    double from = 0;
    double to = 0;
    double start = 0;
    Animation animation;

    double at(double now) const { return from + (to - from) * animation.progress(now - start); }
};

constexpr double frameInterval = 1.0 / 60;

} // namespace

double Context::animated(const QString& key, double target, const Animation& animation)
{
    Motion& motion = store_.value(key, Motion{target, target, now_, animation});
    if (motion.to != target)
        motion = Motion{motion.at(now_), target, now_, animation};
    if (now_ - motion.start < motion.animation.duration && motion.from != motion.to)
        timeline(frameInterval);
    return motion.at(now_);
}

double Context::timeline(double interval)
{
    nextFrame_ = std::min(nextFrame_.value_or(interval), interval);
    return now_;
}

} // namespace ui
