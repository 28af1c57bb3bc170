#pragma once

#include <QString>
#include <optional>

namespace tallomar {

// What a change of the signed-in user asks of the analytics identity, given the identifier
// the analytics client holds now (`persistedID`, none when analytics is off).
struct UserTransition {
    UserTransition(const std::optional<QString>& previous, const std::optional<QString>& next,
                   const std::optional<QString>& persistedID);

    bool reset = false;
    std::optional<QString> identify;
};

} // namespace tallomar
