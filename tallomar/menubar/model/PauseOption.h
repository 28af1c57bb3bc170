#pragma once

#include <QString>
#include <optional>

namespace tallomar {

// One way to pause earning: for a number of seconds, or until the user resumes (none).
struct PauseOption {
    QString title;
    std::optional<double> duration;

    friend bool operator==(const PauseOption&, const PauseOption&) = default;
};

} // namespace tallomar
