/*
 * Runs timers on a hand-driven clock. The scheduler and the returned handle share an entry;
 * cancelling, or destroying the handle, only marks it inactive, and advance() skips it and later
 * erases it. advance() picks the earliest due entry, moves the clock to it and runs its action,
 * until nothing is due in the span.
 */
#include "platform/sim/ManualScheduler.h"

#include <algorithm>

namespace platform::sim {

struct ManualScheduler::Entry {
    double due = 0;
    double interval = 0; // 0 for a one-shot timer
    unsigned long long order = 0;
    bool active = true;
    std::function<void()> action;
};

namespace {

class ManualTimer final : public Timer {
public:
    explicit ManualTimer(std::shared_ptr<ManualScheduler::Entry> entry) : entry_(std::move(entry)) {}
    // Dropping the handle stops the timer, so a caller must keep it for as long as the timer
    // should fire.
    ~ManualTimer() override { cancel(); }
    void cancel() override { entry_->active = false; }
    bool isActive() const override { return entry_->active; }

private:
    std::shared_ptr<ManualScheduler::Entry> entry_;
};

} // namespace

TimerHandle ManualScheduler::after(double seconds, std::function<void()> action)
{
    return add(seconds, 0, std::move(action));
}

TimerHandle ManualScheduler::every(double seconds, std::function<void()> action)
{
    // An interval of 0 would mean one-shot, so every(0) repeats each microsecond instead; runDue()
    // then fires it once and ends, as the next due time lies past the limit.
    return add(seconds, std::max(seconds, 1e-6), std::move(action));
}

TimerHandle ManualScheduler::add(double seconds, double interval, std::function<void()> action)
{
    auto entry = std::make_shared<Entry>();
    entry->due = clock_.monotonicSeconds() + std::max(seconds, 0.0);
    entry->interval = interval;
    entry->order = nextOrder_++;
    entry->action = std::move(action);
    entries_.push_back(entry);
    return std::make_unique<ManualTimer>(entry);
}

std::shared_ptr<ManualScheduler::Entry> ManualScheduler::nextDue(double until) const
{
    std::shared_ptr<Entry> best;
    for (const auto& entry : entries_) {
        // The tolerance lets a timer fire whose due time, through rounding, lands a hair past the
        // limit.
        if (!entry->active || entry->due > until + 1e-9)
            continue;
        if (!best || entry->due < best->due || (entry->due == best->due && entry->order < best->order))
            best = entry;
    }
    return best;
}

void ManualScheduler::advance(double seconds)
{
    const double until = clock_.monotonicSeconds() + seconds;
    while (auto entry = nextDue(until)) {
        // Never backwards: an entry may be overdue if the clock was advanced directly.
        clock_.advance(std::max(0.0, entry->due - clock_.monotonicSeconds()));
        if (entry->interval > 0) {
            // Counted from the due time, not from now, so repeats do not drift: every(1) under
            // advance(3.5) fires at 1, 2 and 3. The fresh order number puts it behind timers
            // already waiting for the same moment.
            entry->due += entry->interval;
            entry->order = nextOrder_++;
        } else {
            entry->active = false;
        }
        auto action = entry->action; // the action may cancel or drop its own timer
        action();
        // Only after the action, which may have cancelled other timers or added new ones.
        std::erase_if(entries_, [](const auto& e) { return !e->active; });
    }
    clock_.advance(std::max(0.0, until - clock_.monotonicSeconds()));
}

int ManualScheduler::activeCount() const
{
    return int(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->active; }));
}

} // namespace platform::sim
