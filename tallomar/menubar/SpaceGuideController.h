#pragma once

#include "platform/DesktopServices.h"
#include "platform/Timer.h"
#include "tallomar/menubar/placement/GuideStep.h"
#include "tallomar/menubar/placement/SpaceGuideMeasurement.h"
#include "tallomar/menubar/placement/SpaceGuideSession.h"
#include "ui/Image.h"

#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Clock;
class Panel;
class Scheduler;
} // namespace platform

namespace ui {
class Host;
}

namespace tallomar {

// Guides the user through the desktop's settings page for menu-bar items when the bar is too
// full for the pill: a panel beside the settings window says what to change, and the guide
// ends by itself once the pill has settled on its display again.
class SpaceGuideController {
public:
    using Measurement = std::function<SpaceGuideMeasurement(quint32 display)>;

    static constexpr double refreshInterval = 0.25;
    // Without any settings window listed this long after opening, the guide gives up.
    static constexpr double giveUpAfter = 15;
    static constexpr double gapToWindow = 8;
    // The settings program, by application id and, failing that, by window owner name.
    static constexpr const char* settingsApplicationId = "com.apple.systempreferences";
    static constexpr const char* settingsOwnerName = "System Settings";

    SpaceGuideController(Measurement measurement, const platform::DesktopServices& desktop, const platform::Clock& clock,
                         platform::Scheduler& scheduler);
    ~SpaceGuideController();

    // Opens the settings page and starts a run for `display`, the one the pill should stand
    // on; nothing runs when the page cannot be opened.
    void openSettings(std::optional<quint32> display);
    void finish();

private:
    void refresh();
    void show(const platform::Rect& beside, const GuideStep& step);
    SpaceGuideSession::Window settingsWindow() const;

    Measurement measurement_;
    platform::DesktopServices desktop_;
    const platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    std::optional<quint32> recoveryDisplay_;
    std::unique_ptr<platform::Panel> panel_;
    ui::Host* host_ = nullptr; // owned by the panel once shown
    ui::Image appIcon_;
    platform::TimerHandle timer_;
    SpaceGuideSession session_;
    double launchedAt_ = 0;
};

} // namespace tallomar
