#pragma once

#include "platform/Display.h"
#include "platform/Point.h"

#include <QObject>
#include <vector>

namespace platform {

// The connected displays and where the pointer is.
class Displays : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Displays() override;

    // The primary display first; empty while none is connected.
    virtual std::vector<Display> displays() const = 0;
    // The display the user works on; nothing without displays.
    virtual std::optional<Display> mainDisplay() const = 0;
    virtual Point pointerLocation() const = 0;
    // The height the system gives a menu-bar item; 0 where the desktop has no menu bar.
    virtual double statusBarThickness() const = 0;

Q_SIGNALS:
    // A display came, went, moved or changed its size or visible area.
    void changed();
};

} // namespace platform
