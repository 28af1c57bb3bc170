#pragma once

#include <functional>
#include <memory>

namespace platform {
class Clock;
class ReduceMotion;
class Scheduler;
} // namespace platform

namespace ui {
class Host;
}

namespace tallomar {

class SettingsView;

// The one settings window: built on first use, hidden rather than destroyed when closed, and
// brought to the front with the view it was built with on every later request.
class SettingsWindowController {
public:
    // `makeView` builds the view once, when the window is first needed.
    SettingsWindowController(std::function<std::unique_ptr<SettingsView>()> makeView, const platform::Clock& clock,
                             platform::Scheduler& scheduler, const platform::ReduceMotion& reduceMotion);
    ~SettingsWindowController();

    // Brings the application forward; set by whoever composes.
    std::function<void()> activate = [] {};

    void showSettings();

    // Nothing before the first showSettings().
    ui::Host* window() const { return window_.get(); }
    SettingsView* view() const { return view_.get(); }

private:
    void create();

    std::function<std::unique_ptr<SettingsView>()> makeView_;
    const platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    const platform::ReduceMotion& reduceMotion_;
    std::unique_ptr<SettingsView> view_;
    std::unique_ptr<ui::Host> window_;
};

} // namespace tallomar
