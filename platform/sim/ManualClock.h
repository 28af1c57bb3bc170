#pragma once

#include "platform/Clock.h"

#include <QTimeZone>

namespace platform::sim {

// Fake time: both clocks move together with advance(); the wall clock can also be set on its
// own, as when the user changes the date.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime wall = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));

    QDateTime now() const override;
    double monotonicSeconds() const override { return monotonic_; }

    void advance(double seconds);
    void setNow(const QDateTime& wall);

private:
    QDateTime wallAtMark_;
    double monotonicAtMark_ = 0;
    double monotonic_ = 0;
};

} // namespace platform::sim
