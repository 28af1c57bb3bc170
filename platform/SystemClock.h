#pragma once

#include "platform/Clock.h"

#include <QElapsedTimer>

namespace platform {

class SystemClock final : public Clock {
public:
    SystemClock();
    QDateTime now() const override;
    double monotonicSeconds() const override;

private:
    QElapsedTimer started_;
};

} // namespace platform
