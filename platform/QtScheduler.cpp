/*
 * Turns delays in seconds into Qt timers, which fire from the event loop of the thread that made
 * them. The handle owns its timer, so dropping it ends the action too.
 */
#include "platform/QtScheduler.h"

#include <QTimer>

namespace platform {
namespace {

class QtTimer final : public Timer {
public:
    QtTimer(double seconds, bool repeating, std::function<void()> action)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setSingleShot(!repeating);
        // Rounded to the nearest millisecond: 0.25 becomes 250, and anything under 0.0005 becomes
        // 0, due as soon as the event loop gets to it.
        timer_.setInterval(std::chrono::milliseconds(qRound64(seconds * 1000)));
        QObject::connect(&timer_, &QTimer::timeout, std::move(action));
        timer_.start();
    }
    void cancel() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

} // namespace

TimerHandle QtScheduler::after(double seconds, std::function<void()> action)
{
    return start(seconds, false, std::move(action));
}

TimerHandle QtScheduler::every(double seconds, std::function<void()> action)
{
    return start(seconds, true, std::move(action));
}

TimerHandle QtScheduler::start(double seconds, bool repeating, std::function<void()> action)
{
    return std::make_unique<QtTimer>(seconds, repeating, std::move(action));
}

} // namespace platform
