#pragma once

#include "platform/MenuItem.h"
#include "platform/PressTime.h"
#include "platform/Rect.h"

#include <QImage>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

// The application's item in the menu bar: a button showing the face the application gives
// it, taking as much room as its length says (none at length 0).
class StatusItem {
public:
    enum class Click { left, right }; // the mouse button released over the item

    virtual ~StatusItem() = default;

    virtual double length() const = 0;
    virtual void setLength(double points) = 0;
    // Made visible by the application and somewhere to be shown; its length does not count.
    virtual bool isVisible() const = 0;
    virtual void setVisible(bool visible) = 0;
    // A disabled item reports no clicks.
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual void setImage(const QImage& image) = 0;
    // The context menu's rows, for a tray that opens menus of its own on a right click; the
    // id of a row chosen there reaches `onMenuChoice`.
    virtual void setMenu(const std::vector<MenuItem>& rows) = 0;
    // The frame of the button's window; nothing while it has none or the desktop cannot say.
    virtual std::optional<Rect> buttonFrame() const = 0;

    // With the time of the click's press where the desktop tells it.
    std::function<void(Click, std::optional<PressTime> press)> onClick;
    // The desktop moved the button, took it away or gave it back (a tray that came or went).
    std::function<void()> onFrameChanged;
    std::function<void(const QString& id)> onMenuChoice;
};

} // namespace platform
