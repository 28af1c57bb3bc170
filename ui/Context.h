#pragma once

#include "ui/Animation.h"
#include "ui/Environment.h"
#include "ui/Interpolation.h"
#include "ui/Store.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <type_traits>

namespace ui {

// What a view body may read while it is evaluated: the monotonic time of this frame, the
// environment and its view-local state. Moving values ask for the next frame.
class Context {
public:
    Context(Store& store, double now, const Environment& environment);

    double now() const { return frame_->now; }
    const Environment& environment() const { return frame_->environment; }
    bool reduceMotion() const { return frame_->environment.reduceMotion; }
    Store& store() { return frame_->store; }

    // The same frame with state keys of its own, so that two instances of a view (two cards,
    // two bars) keep apart what they store under the same key.
    Context scope(const QString& id) const;
    // The key of `key` in this scope, for reading the store directly.
    QString key(const QString& key) const { return prefix_ + key; }

    // A value that moves to `target` along `animation` whenever `target` changes. It starts at
    // the first target it is given, or moves there from `appearFrom` when it first appears.
    // Types: double (a length, corner radius, opacity), QPointF, QSizeF, QRectF, QColor.
    template <class T>
    T animated(const QString& key, const T& target, const Animation& animation,
               const std::optional<std::type_identity_t<T>>& appearFrom = std::nullopt);
    // Asks to be evaluated again within `interval` seconds; gives the frame's time.
    double timeline(double interval);
    // The soonest next frame any view asked for.
    std::optional<double> nextFrame() const { return frame_->nextFrame; }

private:
    struct Frame {
        Store& store;
        double now;
        Environment environment;
        std::optional<double> nextFrame;
    };
    template <class T>
    struct Motion {
        T from;
        T to;
        double start;
        Animation animation;

        T at(double now) const { return interpolate(from, to, animation.progress(now - start)); }
        bool moving(double now) const { return now - start < animation.end() && from != to; }
        // Until the value has moved by a visible step, and no later than where it comes to rest.
        double nextFrameAfter(double now) const
        {
            if constexpr (std::is_same_v<T, double>) {
                if (animation.visibleStep > 0 && animation.curve == Animation::Curve::linear) {
                    const double perStep = animation.visibleStep * animation.duration / std::abs(to - from);
                    return std::max(frameInterval, std::min(perStep, start + animation.end() - now));
                }
            }
            return frameInterval;
        }
    };
    static constexpr double frameInterval = 1.0 / 60;

    Context(std::shared_ptr<Frame> frame, QString prefix) : frame_(std::move(frame)), prefix_(std::move(prefix)) {}

    std::shared_ptr<Frame> frame_;
    QString prefix_;
};

template <class T>
T Context::animated(const QString& name, const T& target, const Animation& animation,
                    const std::optional<std::type_identity_t<T>>& appearFrom)
{
    const double now = frame_->now;
    Motion<T>& motion = store().value(key(name), Motion<T>{appearFrom.value_or(target), target, now, animation});
    if (motion.to != target)
        motion = Motion<T>{motion.at(now), target, now, animation};
    if (motion.moving(now))
        timeline(motion.nextFrameAfter(now));
    return motion.at(now);
}

} // namespace ui
