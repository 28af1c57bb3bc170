#pragma once

#include "platform/Rect.h"

#include <QObject>
#include <memory>
#include <optional>

namespace platform {
class Displays;
class EventMonitors;
class Panel;
class Panels;
} // namespace platform

namespace ui {
class Host;
}

namespace tallomar {

// The window the dropdown opens in, below the pill: sized to its content, centred under an
// anchor and kept inside the display, its top edge held while the content changes height. It
// closes itself on a press elsewhere, when another application becomes active and on Escape;
// while open it holds the keyboard, as a menu does.
class DropdownPanel final : public QObject {
    Q_OBJECT
public:
    static constexpr double gap = 6;          // between the anchor's bottom and the panel's top
    static constexpr double screenMargin = 8; // kept free at the visible frame's sides

    // Takes the content.
    DropdownPanel(platform::Panels& panels, const platform::Displays& displays, platform::EventMonitors& monitors,
                  ui::Host* content, QObject* parent = nullptr);
    ~DropdownPanel() override;

    // `anchor` in global coordinates; an open panel is placed again.
    void present(const platform::Rect& anchor);
    void dismiss();

    bool isOpen() const { return anchorTop_.has_value(); }
    // The y of the top edge while open.
    const std::optional<double>& anchorTop() const { return anchorTop_; }
    const platform::Panel& window() const { return *panel_; }
    ui::Host& content() const { return *content_; }

Q_SIGNALS:
    // Before every opening, ahead of placing the panel.
    void willPresent();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void holdTop();
    void watchForDismissal();
    void stopWatching();

    std::unique_ptr<platform::Panel> panel_;
    const platform::Displays& displays_;
    platform::EventMonitors& monitors_;
    ui::Host* content_;
    std::optional<double> anchorTop_;
    QMetaObject::Connection clickMonitor_;
    QMetaObject::Connection resignObserver_;
};

} // namespace tallomar
