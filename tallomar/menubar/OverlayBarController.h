#pragma once

#include "platform/Appearance.h"
#include "platform/DesktopServices.h"
#include "platform/Display.h"
#include "platform/Panel.h"
#include "platform/PressTime.h"
#include "platform/Timer.h"
#include "tallomar/menubar/model/PresentationInputs.h"
#include "tallomar/menubar/placement/ItemMatch.h"
#include "tallomar/menubar/placement/ListedWindow.h"
#include "tallomar/menubar/placement/SpaceGuideMeasurement.h"

#include <QHash>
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

class Assets;
class Config;
class ImageCache;
class OverlayBarRoot;
class PillPlacementState;

// Measures every 0.3 s where the status item landed in the menu bar of the display under the
// pointer, settles it in the placement state, answers whether the pill is really visible, and
// draws the pill in a panel of its own beside the notch, or floating at the top of a display
// without one. On the display where the placement settled the panel draws the pill and the
// status item stays empty; elsewhere the status item draws it. Main thread only.
class OverlayBarController final : public QObject {
    Q_OBJECT
public:
    enum class Mode { hidden, floating, notch };

    static constexpr double pollSeconds = 0.3;
    static constexpr double passThroughPollSeconds = 0.05;
    // A minimized pill is asked back at once this many times in a row; after that, at spacings
    // that double from the first to the longest, so that a window manager that minimizes it at
    // once is not fought at every step, and the pill is back soon after it stops.
    static constexpr int restoresInARow = 3;
    static constexpr double firstRestoreSpacingSeconds = 1;
    static constexpr double longestRestoreSpacingSeconds = 30;

    // All must outlive the controller.
    struct Services {
        platform::DesktopServices desktop;
        const platform::Clock& clock;
        platform::Scheduler& scheduler;
        const Config& config;
        PillPlacementState& placementState;
        // What the pill draws its faces and the sponsor's logo from; without them it draws none.
        Assets* assets = nullptr;
        ImageCache* images = nullptr;
        std::function<QTimeZone()> currentZone = [] { return QTimeZone::systemTimeZone(); };
    };

    explicit OverlayBarController(Services services, QObject* parent = nullptr);
    ~OverlayBarController() override;

    // The sampling timer and the pointer and display watchers, then one advancing step.
    void start();
    // Removes them all and hands the pill back to the status item.
    void stop();
    // One sampling step: an advancing one feeds the stabiliser; the engine's once-a-second
    // question runs a non-advancing one and then reads the flags.
    void evaluate(bool advanceDisplay);
    // The pill as the user sees it, under which the dropdown opens.
    platform::Rect anchorScreenRect() const;
    QString diagnostic() const;
    SpaceGuideMeasurement guideMeasurement(quint32 displayID) const;
    Mode mode() const { return mode_; }
    // The pill is drawn and no window that stays there covers it; where it is not, the status
    // item stands in.
    bool showsPill() const;
    // What the account or the engine shows changed; the pill is drawn again where it stands,
    // once the current turn of the event loop is over: the engine publishes each field it sets,
    // and one drawing shows them all.
    void contentChanged();

    // Set by whoever composes the controller, before start().
    std::function<ItemMatch(const std::vector<platform::Rect>& frames, const platform::Rect& screen)> matchItem;
    std::function<void(bool drawsPill, bool acceptsInput, bool reservesSpace)> configureStatusItem;
    std::function<std::optional<platform::Appearance::Scheme>()> menuBarAppearance;
    // A left click on the pill, with the time of its press.
    std::function<void(platform::PressTime press)> onClick;
    std::function<void()> onSecondaryClick;
    // The pill stands elsewhere or at another size now, as the window server has it.
    std::function<void()> onPillMoved;
    // The pill stands otherwise to full-screen windows now: what it opens is to stand so too.
    std::function<void(platform::Panel::FullScreenStacking)> onFullScreenStackingChanged;
    // Everything but the placement, which the controller fills in.
    std::function<PresentationInputs()> presentationInputs;

private:
    // One reading of the window list serves a whole sampling step.
    using Windows = std::optional<std::vector<platform::WindowList::Window>>;
    using Listed = std::optional<std::vector<ListedWindow>>;

    std::optional<platform::Display> activeScreen() const;
    // The display of the last commit as the desktop arranges it now; nothing once it is gone.
    std::optional<platform::Display> display() const;
    static Listed listed(const Windows& windows);
    // Nothing when the window list cannot be read. `screen` is one of the displays.
    std::optional<std::vector<platform::Rect>> statusFrames(const platform::Display& screen,
                                                            const Listed& windows) const;
    // The Mac's menu bar is hidden when it has no windows; a desktop without one hides the pill's
    // place under a full-screen window.
    bool menuBarHidden(const platform::Display& screen, const std::vector<platform::Rect>& frames,
                       const std::vector<ListedWindow>& windows) const;
    void updateReservesSpace();
    // `covered`: windows that stay there cover the pill.
    void updateFullScreenStacking(bool covered);
    bool screenLocked() const;
    void restoreIfMinimized(bool minimized);
    // How long after the last time it was asked back a minimized pill is asked again.
    double restoreSpacingSeconds() const;
    void renderPlacement();
    void refreshContent();
    void refreshNativeInput(std::optional<quint32> displayID);
    void refreshNativeInputOnActiveScreen();
    // `screen` is the sampled display, as the desktop arranges it now.
    bool screenSurfaceVisible(const platform::Display& screen, const Windows& windows) const;
    void setPassThrough(bool on);
    void followModifierKeys();
    // `pill` is the panel's frame.
    double pillVisibleWidth(const platform::Rect& pill) const;
    void writeDiagnosticIfChanged();

    Services services_;
    std::unique_ptr<platform::Panel> panel_;
    OverlayBarRoot* root_; // owned by the panel
    platform::TimerHandle pollTimer_;
    platform::TimerHandle modifierTimer_;
    std::vector<QMetaObject::Connection> watchers_;
    bool reservesSpace_ = true;
    bool contentRefreshPending_ = false;
    Mode mode_ = Mode::hidden;
    // On the pill's display at the last advancing step: a full-screen window in front of it
    // hides the desktop's panels there.
    bool fullScreenOverPanels_ = false;
    // Advancing steps in a row that found the pill covered by windows that stay there.
    int coveredSteps_ = 0;
    // Minimized at the last advancing step; the times in a row it was asked back, when last
    // (monotonic seconds), and the advancing steps it stayed since.
    bool minimized_ = false;
    int restores_ = 0;
    double lastRestoreAt_ = 0;
    int stepsRestored_ = 0;
    std::optional<quint32> displayNumber_;
    QHash<quint32, platform::Rect> lastItemByDisplay_;
    ItemMatch measuredItem_ = ItemMatch::missing();
    QString lastDiagnostic_;
};

} // namespace tallomar
