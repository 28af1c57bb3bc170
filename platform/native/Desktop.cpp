/*
 * Hands the desktop's facilities out as one DesktopServices; the list in services() is positional,
 * so its order follows that type, not the members declared in Desktop.
 */
#include "platform/native/Desktop.h"

namespace platform::native {

Desktop::Desktop(const QString& secretService) : secretStore(secretService) {}

DesktopServices Desktop::services()
{
    return {displays,    panels,       eventMonitors, appearance,  virtualDesktops, windowList,  inputIdle,
            sessionState, displayPower, powerEvents,   runningApps, secretStore,     systemInfo, reduceMotion,
            statusItem,  menus,        alerts,        loginItem,   workspace,       notifications};
}

} // namespace platform::native
