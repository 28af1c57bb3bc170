#pragma once

#include <functional>
#include <memory>

namespace platform {

// A scheduled callback; destroying the handle cancels it.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

using TimerHandle = std::unique_ptr<Timer>;

} // namespace platform
