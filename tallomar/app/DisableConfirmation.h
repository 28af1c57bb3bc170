#pragma once

#include "platform/Alert.h"
#include "tallomar/menubar/model/PresentationInputs.h"

#include <QTimeZone>
#include <functional>

namespace platform {
class AlertPresenter;
class Clock;
} // namespace platform

namespace tallomar {

class AdEngine;
class EventTracker;

// Asks before the system is switched off and, where the panel would offer a pause, offers
// pausing for the rest of the day instead. Only the button that says so switches it off.
class DisableConfirmation {
public:
    // All must outlive the confirmation.
    struct Services {
        platform::AlertPresenter& alerts;
        AdEngine& engine;
        EventTracker& events;
        const platform::Clock& clock;
        std::function<QTimeZone()> currentZone = [] { return QTimeZone::systemTimeZone(); };
    };

    explicit DisableConfirmation(Services services);

    // The current state, as the panel would be built from it now; set by whoever composes.
    std::function<PresentationInputs()> inputs = [] { return PresentationInputs{}; };
    // Brings the application forward, so that the alert is in front.
    std::function<void()> activate = [] {};
    // The application's normal shut-down.
    std::function<void()> quit = [] {};

    void confirmDisable();

    static platform::Alert alert(bool offersPause);

private:
    Services services_;
};

} // namespace tallomar
