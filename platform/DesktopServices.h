/*
 * Gathers references to the desktop facilities in one struct, so that they can be handed on
 * together. Forward declarations are enough, since only references are held.
 */
#pragma once

namespace platform {

class AlertPresenter;
class Appearance;
class DisplayPower;
class Displays;
class EventMonitors;
class InputIdle;
class LoginItem;
class MenuPresenter;
class NotificationCenter;
class Panels;
class PowerEvents;
class ReduceMotion;
class RunningApps;
class SecretStore;
class SessionState;
class StatusItem;
class SystemInfo;
class VirtualDesktops;
class WindowList;
class Workspace;

// One desktop's facilities, real or simulated, as the application takes them. Both desktop
// aggregates hand out one.
struct DesktopServices {
    // References own nothing: whoever fills the struct keeps the objects alive for as long as it
    // is used. Each must be bound when the struct is made and cannot be pointed elsewhere later.
    Displays& displays;
    Panels& panels;
    EventMonitors& eventMonitors;
    Appearance& appearance;
    VirtualDesktops& virtualDesktops;
    WindowList& windowList;
    InputIdle& inputIdle;
    SessionState& sessionState;
    DisplayPower& displayPower;
    PowerEvents& powerEvents;
    RunningApps& runningApps;
    SecretStore& secretStore;
    SystemInfo& systemInfo;
    ReduceMotion& reduceMotion;
    StatusItem& statusItem;
    MenuPresenter& menus;
    AlertPresenter& alerts;
    LoginItem& loginItem;
    Workspace& workspace;
    NotificationCenter& notifications;
};

} // namespace platform
