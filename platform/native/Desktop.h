#pragma once

#include "platform/DesktopServices.h"
#include "platform/ProcessEnvironment.h"
#include "platform/native/DBusNotificationCenter.h"
#include "platform/native/DesktopWorkspace.h"
#include "platform/native/EwmhVirtualDesktops.h"
#include "platform/native/LinuxSystemInfo.h"
#include "platform/native/LogindPowerEvents.h"
#include "platform/native/LogindSessionState.h"
#include "platform/native/PortalAppearance.h"
#include "platform/native/PortalReduceMotion.h"
#include "platform/native/ProcRunningApps.h"
#include "platform/native/QtAlertPresenter.h"
#include "platform/native/QtMenuPresenter.h"
#include "platform/native/SecretServiceStore.h"
#include "platform/native/TrayStatusItem.h"
#include "platform/native/X11DisplayPower.h"
#include "platform/native/X11Displays.h"
#include "platform/native/X11EventMonitors.h"
#include "platform/native/X11InputIdle.h"
#include "platform/native/X11Panels.h"
#include "platform/native/X11WindowList.h"
#include "platform/native/XdgAutostartLoginItem.h"
#include "platform/native/XConnection.h"

#include <QCoreApplication>

namespace platform::native {

// The real Linux desktop of the running session: one of each facility, on $DISPLAY and the
// session and system buses. Made once, after the application object.
struct Desktop {
    // The secret store keeps its items under `secretService`.
    explicit Desktop(const QString& secretService);
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    DesktopServices services();

    std::shared_ptr<XConnection> x = std::make_shared<XConnection>();
    X11Displays displays;
    // These two on a connection of their own each: they keep the events they select.
    X11WindowList windowList;
    EwmhVirtualDesktops virtualDesktops;
    X11Panels panels{x, windowList, virtualDesktops};
    X11EventMonitors eventMonitors;
    PortalAppearance appearance;
    X11InputIdle inputIdle{x};
    LogindSessionState sessionState;
    X11DisplayPower displayPower{x};
    LogindPowerEvents powerEvents;
    ProcRunningApps runningApps;
    SecretServiceStore secretStore;
    LinuxSystemInfo systemInfo;
    PortalReduceMotion reduceMotion;
    TrayStatusItem statusItem;
    QtMenuPresenter menus;
    QtAlertPresenter alerts;
    ProcessEnvironment environment;
    XdgAutostartLoginItem loginItem{environment, QCoreApplication::applicationFilePath(), QStringLiteral("tallomar")};
    DesktopWorkspace workspace;
    DBusNotificationCenter notifications;
};

} // namespace platform::native
