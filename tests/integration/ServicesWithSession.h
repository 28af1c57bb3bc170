#pragma once

#include "platform/DesktopServices.h"
#include "platform/SessionState.h"
#include "platform/native/Desktop.h"

// The desktop's facilities, but for the session's lock, which the test sets: logind may answer on
// a user's own machine.
inline platform::DesktopServices servicesWithSession(platform::native::Desktop& d, platform::SessionState& session)
{
    return {d.displays,    d.panels,      d.eventMonitors, d.appearance,   d.virtualDesktops,
            d.windowList,  d.inputIdle,   session,         d.displayPower, d.powerEvents,
            d.runningApps, d.secretStore, d.systemInfo,    d.reduceMotion, d.statusItem,
            d.menus,       d.alerts,      d.loginItem,     d.workspace,    d.notifications};
}
