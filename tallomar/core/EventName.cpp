/*
 * Turns a usage event into its wire name by taking the enum value as an index, so the table must
 * keep the enum's order.
 */
#include "tallomar/core/EventName.h"

#include <array>

namespace tallomar {

QString rawValue(EventName name)
{
    static constexpr std::array<const char*, 13> rawValues{
        "app_launched", "impression_start", "impression_complete", "impression_void",
        "bar_click", "sponsor_click", "snooze", "resume", "disable",
        "presentation_start", "presentation_end", "activity_hour", "update_consent",
    };
    return QString::fromLatin1(rawValues.at(std::size_t(name)));
}

} // namespace tallomar
