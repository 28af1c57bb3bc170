/*
 * Joins the separate fakes where one action touches several of them: the pointer and its event, a
 * window and its workspace, the menu bar and the status item. The window list and the workspace
 * record are kept in step here, so windows that should follow workspace switches must come in
 * through addWindow().
 */
#include "platform/sim/SimDesktop.h"

#include <algorithm>

namespace platform::sim {

SimDesktop::SimDesktop()
{
    const Display builtIn = SimDisplays::builtIn14Inch(1);
    displays.setDisplays({builtIn});
    // The middle of the frame, (756, 491).
    displays.setPointer({builtIn.frame.x + builtIn.frame.width / 2, builtIn.frame.y + builtIn.frame.height / 2});
    menuBar.attach(statusItem, QStringLiteral("tallomar"));
}

DesktopServices SimDesktop::services()
{
    // Filled by position, so the order must follow the members of DesktopServices.
    return {displays,    panels,       eventMonitors, appearance,  virtualDesktops, windowList,  inputIdle,
            sessionState, displayPower, powerEvents,   runningApps, secretStore,     systemInfo, reduceMotion,
            statusItem,  menus,        alerts,        loginItem,   workspace,       notifications};
}

void SimDesktop::movePointer(Point location)
{
    // Placed before the signal, so a listener that asks for the location gets the new one.
    displays.setPointer(location);
    Q_EMIT eventMonitors.pointerMoved();
}

void SimDesktop::addWindow(WindowList::Window window, quint32 workspace)
{
    virtualDesktops.windowDesktops[window.number] = workspace;
    window.isOnScreen = workspace == VirtualDesktops::allDesktops || workspace == virtualDesktops.current;
    if (!windowList.list)
        windowList.list.emplace();
    auto& list = *windowList.list;
    // Goes before the first window of its own or a lower layer: with layers 5, 3, 0 in the list, a
    // new 3 lands right after the 5.
    const auto place = std::find_if(list.begin(), list.end(),
                                    [&](const WindowList::Window& other) { return other.layer <= window.layer; });
    list.insert(place, std::move(window));
}

void SimDesktop::switchWorkspace(quint32 workspace)
{
    virtualDesktops.current = workspace;
    if (!windowList.list)
        return;
    for (WindowList::Window& window : *windowList.list) {
        const auto own = virtualDesktops.desktopOf(window.number);
        // Windows with no known desktop keep their on-screen state.
        if (own)
            window.isOnScreen = *own == VirtualDesktops::allDesktops || *own == workspace;
    }
}

} // namespace platform::sim
