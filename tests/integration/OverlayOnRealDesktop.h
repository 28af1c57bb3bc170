#pragma once

#include "FakeStatusNotifierWatcher.h"
#include "platform/native/Desktop.h"
#include "platform/sim/FakeSessionState.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "support/TestConfig.h"
#include "tallomar/menubar/OverlayBarController.h"
#include "tallomar/menubar/placement/PillPlacementState.h"

#include <QDateTime>

// The overlay's controller on the real desktop of the suite's display, its sampling on fake time;
// the session's lock is the test's to set, as logind may answer on a user's own machine.
struct OverlayOnRealDesktop {
    platform::DesktopServices services()
    {
        platform::native::Desktop& d = desktop;
        return {d.displays,    d.panels,      d.eventMonitors, d.appearance,   d.virtualDesktops,
                d.windowList,  d.inputIdle,   session,         d.displayPower, d.powerEvents,
                d.runningApps, d.secretStore, d.systemInfo,    d.reduceMotion, d.statusItem,
                d.menus,       d.alerts,      d.loginItem,     d.workspace,    d.notifications};
    }

    HostedStatusNotifierWatcher tray;
    // Before the desktop makes its tray item.
    bool trayStarted = tray.start();
    testing_support::TestConfig settings;
    platform::native::Desktop desktop{"tallomar-test"};
    platform::sim::FakeSessionState session;
    platform::sim::ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    platform::sim::ManualScheduler scheduler{clock};
    tallomar::PillPlacementState placement;
    tallomar::OverlayBarController controller{{services(), clock, scheduler, settings.config, placement}};
};
