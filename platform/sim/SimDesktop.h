#pragma once

#include "platform/DesktopServices.h"
#include "platform/sim/FakeAlertPresenter.h"
#include "platform/sim/FakeDisplayPower.h"
#include "platform/sim/FakeInputIdle.h"
#include "platform/sim/FakeLoginItem.h"
#include "platform/sim/FakeMenuPresenter.h"
#include "platform/sim/FakeNotificationCenter.h"
#include "platform/sim/FakePowerEvents.h"
#include "platform/sim/FakeReduceMotion.h"
#include "platform/sim/FakeRunningApps.h"
#include "platform/sim/FakeSecretStore.h"
#include "platform/sim/FakeSessionState.h"
#include "platform/sim/FakeSystemInfo.h"
#include "platform/sim/FakeWindowList.h"
#include "platform/sim/FakeWorkspace.h"
#include "platform/sim/SimAppearance.h"
#include "platform/sim/SimDisplays.h"
#include "platform/sim/SimEventMonitors.h"
#include "platform/sim/SimMenuBar.h"
#include "platform/sim/SimPanels.h"
#include "platform/sim/SimStatusItem.h"
#include "platform/sim/SimVirtualDesktops.h"

namespace platform::sim {

// A whole simulated Mac desktop: one of each facility, scripted through its fields. It starts
// as a 14-inch built-in display with a notch, an empty menu bar and the pointer in the middle
// of the display, on workspace 0. The application's status item takes its place in the menu
// bar when it first gets a length. Panels made here must not outlive it.
struct SimDesktop {
    SimDesktop();
    SimDesktop(const SimDesktop&) = delete;
    SimDesktop& operator=(const SimDesktop&) = delete;

    DesktopServices services();

    // Places the pointer and reports the move.
    void movePointer(Point location);
    // Another application's window, in front of the others of its layer, shown while its
    // workspace is the current one (`VirtualDesktops::allDesktops` for every one).
    void addWindow(WindowList::Window window, quint32 workspace = 0);
    // Windows of other workspaces leave the screen; panels not on every workspace stay behind.
    void switchWorkspace(quint32 workspace);

    FakeWindowList windowList;
    SimDisplays displays;
    SimMenuBar menuBar{displays, windowList};
    SimVirtualDesktops virtualDesktops;
    SimPanels panels{virtualDesktops};
    SimEventMonitors eventMonitors;
    SimAppearance appearance;
    FakeInputIdle inputIdle;
    FakeSessionState sessionState;
    FakeDisplayPower displayPower;
    FakePowerEvents powerEvents;
    FakeRunningApps runningApps;
    FakeSecretStore secretStore;
    FakeSystemInfo systemInfo;
    FakeReduceMotion reduceMotion;
    SimStatusItem statusItem;
    FakeMenuPresenter menus;
    FakeAlertPresenter alerts;
    FakeLoginItem loginItem;
    FakeWorkspace workspace;
    FakeNotificationCenter notifications;
};

} // namespace platform::sim
