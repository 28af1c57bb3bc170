#pragma once

#include "platform/ModifierKeys.h"
#include "platform/PressTime.h"

#include <QObject>

namespace platform {

// Input anywhere on the desktop, watched without taking it from anyone.
class EventMonitors : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~EventMonitors() override;

    virtual ModifierKeys modifiersHeld() const = 0;

Q_SIGNALS:
    // The pointer moved, with or without a button held.
    void pointerMoved();
    // A mouse button went down, at `at`, on something that is not one of this application's
    // windows. Told in its own time: before or after the application hears of presses and
    // clicks that came later.
    void mouseDownOutside(platform::PressTime at);
    // Another application's window became the active one.
    void otherApplicationActivated();
};

} // namespace platform
