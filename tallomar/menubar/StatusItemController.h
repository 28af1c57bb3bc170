#pragma once

#include "platform/DesktopServices.h"
#include "platform/Point.h"
#include "platform/Rect.h"
#include "platform/StatusItem.h"
#include "platform/Timer.h"
#include "tallomar/core/UpdateConsentPrompt.h"
#include "tallomar/menubar/SponsorImagePrefetch.h"
#include "tallomar/menubar/model/ClosureMenu.h"
#include "tallomar/menubar/model/PillState.h"
#include "tallomar/menubar/placement/ItemMatch.h"
#include "ui/Environment.h"

#include <QObject>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class Clock;
class Scheduler;
} // namespace platform

namespace tallomar {

class AdEngine;
class Assets;
class AuthStore;
class DropdownPanel;
class EarningsStore;
class EventTracker;
class ImageCache;
class PillPlacementState;
struct DeviceInfo;

// The application's item in the menu bar (on Linux, the tray): it reserves room for the pill,
// draws the pill itself wherever the overlay does not (a tray, without a bar to draw a pill
// in, shows the pill's face), and opens the dropdown. The overlay decides through
// configure() and finds the item through matchItem().
class StatusItemController final : public QObject {
    Q_OBJECT
public:
    static constexpr double itemLength = 220;
    static constexpr double panelRetrySeconds = 0.25;
    static constexpr int firstItemAnchorAttempt = 12;
    static constexpr int lastPanelAttempt = 40;
    // A tray that does not tell when a click's press was (another program's window) hears of
    // the click only after that press has closed the dropdown: a click that soon after such a
    // press, and where it was, is that press's.
    static constexpr double pressToClickSeconds = 1;
    // As far as a pointer may wander during a click before it is a drag.
    static constexpr double pressToClickTravel = 10;
    // A tray that starts anew (some do at every change of resolution) gives its icon back
    // within about a second: a dropdown opened from the icon waits as long, out of sight.
    static constexpr double itemReturnSeconds = 3;

    // All must outlive the controller.
    struct Services {
        platform::DesktopServices desktop;
        const platform::Clock& clock;
        platform::Scheduler& scheduler;
        const DeviceInfo& device;
        AdEngine& engine;
        AuthStore& auth;
        PillPlacementState& placementState;
        EarningsStore& earnings;
        EventTracker& events;
        // What the pill draws its faces and the sponsor's logo from, and where sponsor
        // pictures are fetched ahead; without them it draws none and fetches nothing.
        Assets* assets = nullptr;
        ImageCache* images = nullptr;
        std::function<QTimeZone()> currentZone = [] { return QTimeZone::systemTimeZone(); };
    };

    explicit StatusItemController(Services services, QObject* parent = nullptr);
    ~StatusItemController() override;

    ItemMatch matchItem(const std::vector<platform::Rect>& frames, const platform::Rect& screen);
    void configure(bool drawsPill, bool acceptsInput, bool reservesSpace);
    // Whether the overlay draws the pill anywhere now. Until it does, the item shows itself,
    // takes room and takes clicks whatever configure() said, so the application stays within
    // reach when the placement never settles.
    void setOverlayDrawsPill(bool draws);
    QString debugItem() const;

    // A click on a pill: closes the dropdown when open, else records the click, opens the
    // dropdown below `anchor` and refreshes the earnings. The click whose press already closed
    // the dropdown, told before or after it, does nothing more.
    void presentPanel(const platform::Rect& anchor, const QString& surface,
                      std::optional<platform::PressTime> press = std::nullopt);
    // Opens the dropdown by itself below the pill, trying again while no anchor exists yet.
    void showPanel(int attempt);
    void showContextMenu();

    double pillHeight() const { return pillHeight_; }
    DropdownPanel& panel() const { return *panel_; }

    UpdateConsentPrompt updateConsent;
    std::function<void()> onSettings = [] {};
    std::function<void()> onCheckForUpdates = [] {};
    std::function<void()> onOpenSpaceSettings = [] {};
    std::function<void()> onDisable = [] {};
    std::function<void()> onSecondaryClick;
    // Where the dropdown opens while the overlay draws the pill.
    std::function<std::optional<platform::Rect>()> notchAnchor;

private:
    void render();
    void resizeToFit();
    void applyInput();
    void buttonClicked(platform::StatusItem::Click click, std::optional<platform::PressTime> press);
    void pressedOutside();
    void panelClosedByPress(platform::PressTime at);
    // Forgets the press outside that closed the dropdown last, telling whether it was this click's.
    bool isClickOfTheClosingPress(std::optional<platform::PressTime> press);
    std::vector<platform::MenuItem> contextMenuRows(const ClosureMenu& pauseMenu) const;
    void runMenuChoice(const QString& chosen, const ClosureMenu& pauseMenu);
    ClosureMenu pauseMenu() const;
    void trackBarClick(const QString& surface);
    std::optional<platform::Rect> buttonOnMenuBar() const;
    // The button's frame as read now: a dropdown opened from the item follows it.
    void followButton(const std::optional<platform::Rect>& frame);
    void itemStayedAway();
    // Hangs the open dropdown from the pill, when the overlay draws one.
    bool followPill();
    // Where the item's button stands now, for a dropdown opened below it.
    std::function<std::optional<platform::Rect>()> itemAnchor() const;
    void show(const PillState& state);
    QImage pillImage(const PillState& state, ui::ColorScheme scheme) const;

    bool showsPill() const { return drawsPill_ || !overlayDrawsPill_; }
    bool takesInput() const { return acceptsInput_ || !overlayDrawsPill_; }
    bool takesRoom() const { return reservesSpace_ || !overlayDrawsPill_; }

    platform::StatusItem& item_;
    platform::DesktopServices desktop_;
    const platform::Clock& clock_;
    platform::Scheduler& scheduler_;
    const DeviceInfo& device_;
    AdEngine& engine_;
    AuthStore& auth_;
    PillPlacementState& placementState_;
    EarningsStore& earnings_;
    EventTracker& events_;
    Assets* assets_;
    ImageCache* images_;
    std::function<QTimeZone()> currentZone_;
    SponsorImagePrefetch prefetch_;
    std::unique_ptr<DropdownPanel> panel_;
    platform::TimerHandle panelRetry_;
    platform::TimerHandle itemReturn_;
    // Whether the open dropdown hangs from the item rather than the pill.
    bool panelOnItem_ = false;
    // The press outside that last closed the open dropdown, and when and where it was heard;
    // forgotten at the next press outside.
    struct ClosingPress {
        platform::PressTime at;
        double heardAt;
        platform::Point pointer;
    };
    std::optional<ClosingPress> closingPress_;
    // The button's frame as last read.
    std::optional<platform::Rect> lastButtonFrame_;
    double pillHeight_ = 22;
    bool drawsPill_ = true;
    bool acceptsInput_ = true;
    bool reservesSpace_ = true;
    bool overlayDrawsPill_ = false;
};

} // namespace tallomar
