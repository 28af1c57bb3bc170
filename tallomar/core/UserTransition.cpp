#include "tallomar/core/UserTransition.h"

namespace tallomar {

UserTransition::UserTransition(const std::optional<QString>& previous, const std::optional<QString>& next,
                               const std::optional<QString>& persistedID)
{
    if (previous) {
        if (!next) {
            reset = true;
        } else if (*next != *previous) {
            reset = true;
            identify = next;
        }
        return;
    }
    if (next) {
        // An identity left from before (an anonymous one, or another user) is dropped first.
        reset = persistedID && *persistedID != *next;
        identify = next;
    }
}

} // namespace tallomar
