#pragma once

#include <QString>

namespace tallomar {

// The usage events; the raw value is the name on the wire. impression_complete is never sent.
enum class EventName {
    app_launched,
    impression_start,
    impression_complete,
    impression_void,
    bar_click,
    sponsor_click,
    snooze,
    resume,
    disable,
    presentation_start,
    presentation_end,
    activity_hour,
    update_consent,
};

QString rawValue(EventName name);

} // namespace tallomar
