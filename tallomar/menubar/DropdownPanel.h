#pragma once

#include "platform/Panel.h"
#include "platform/PressTime.h"
#include "platform/Rect.h"

#include <QObject>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>

namespace platform {
class Displays;
class EventMonitors;
class Panels;
} // namespace platform

namespace ui {
class Host;
}

namespace tallomar {

// The window the dropdown opens in, below the pill: sized to its content, centred under an
// anchor and kept inside the display, its top edge held while the content changes height. Where
// it does not fit below (an anchor in a bottom panel) it opens above the anchor and holds its
// bottom edge instead. While open it follows the anchor wherever it goes and the display as it
// changes. It closes itself on a press elsewhere, when another application becomes active and on
// Escape; while open the keys typed come to it, as to a menu, yet any program may take the
// keyboard (a screen locker).
class DropdownPanel final : public QObject {
    Q_OBJECT
public:
    static constexpr double gap = 6;          // between the anchor's bottom and the panel's top
    static constexpr double screenMargin = 8; // kept free at the visible frame's sides

    // Where the anchor stands now; nothing while that cannot be told.
    using AnchorSource = std::function<std::optional<platform::Rect>()>;

    // Takes the content.
    DropdownPanel(platform::Panels& panels, const platform::Displays& displays, platform::EventMonitors& monitors,
                  ui::Host* content, QObject* parent = nullptr);
    ~DropdownPanel() override;

    // Where a panel of `size` opens for `anchor`: below it where that lies inside `visible`, else
    // above it where that does, else on the side with more room; never across the sides of
    // `visible`. Without a visible frame, below it.
    static platform::Rect frameFor(const platform::Rect& anchor, QSizeF size,
                                   const std::optional<platform::Rect>& visible);

    // `anchor` in global coordinates; an open panel is placed again. While open, the panel
    // asks `source` where the anchor went whenever it may have moved. Opened by a click, the
    // click's press and any press before it close nothing, however late they are told.
    void present(const platform::Rect& anchor, AnchorSource source = {},
                 std::optional<platform::PressTime> openingPress = std::nullopt);
    // The anchor may stand elsewhere now: an open panel is placed again where it stands, and
    // shown again once its source tells where it stands after anchorLost().
    void anchorMoved();
    // The anchor has left the screen, maybe for a moment: the panel stays open out of sight.
    void anchorLost();
    // An open panel hangs from `anchor` and follows `source` from now on.
    void follow(const platform::Rect& anchor, AnchorSource source);
    void dismiss();
    // Stands to full-screen windows as the pill it opens from, open or closed: in front of all
    // where the pill is, else kept in front of them as a menu is.
    void standLikeThePill(platform::Panel::FullScreenStacking pill);

    bool isOpen() const { return anchorTop_ || anchorBottom_; }
    // Open but kept out of sight while its anchor is gone.
    bool isOutOfSight() const { return outOfSight_; }
    // The y of the top edge while open below the anchor.
    const std::optional<double>& anchorTop() const { return anchorTop_; }
    // The y of the bottom edge while open above the anchor.
    const std::optional<double>& anchorBottom() const { return anchorBottom_; }
    const platform::Panel& window() const { return *panel_; }
    ui::Host& content() const { return *content_; }

Q_SIGNALS:
    // Before every opening, ahead of placing the panel.
    void willPresent();
    // A press outside, at `at`, closed the panel.
    void closedByPress(platform::PressTime at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Below or above the anchor, inside the display it is on, at `size`.
    void place(QSizeF size);
    // Placed again at its size, and on screen when it was out of sight.
    void replace();
    std::optional<double> mainTop() const;
    void holdEdge();
    void watchForDismissal();
    void stopWatching();
    void pressedOutside(platform::PressTime at);

    std::unique_ptr<platform::Panel> panel_;
    const platform::Displays& displays_;
    platform::EventMonitors& monitors_;
    ui::Host* content_;
    platform::Rect anchor_;
    AnchorSource anchorSource_;
    std::optional<double> anchorTop_;
    std::optional<double> anchorBottom_;
    std::optional<platform::PressTime> openingPress_;
    bool outOfSight_ = false;
    // The main display's top edge when the anchor was last placed.
    std::optional<double> mainTop_;
    QMetaObject::Connection clickMonitor_;
    QMetaObject::Connection resignObserver_;
};

} // namespace tallomar
