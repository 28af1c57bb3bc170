#pragma once

#include "tallomar/menubar/model/ClosureMenu.h"
#include "tallomar/menubar/model/PauseOption.h"

#include <QDateTime>
#include <QTimeZone>
#include <vector>

namespace platform {
class Clock;
}

namespace tallomar {

class AdEngine;

// The durations offered for pausing, from the panel's "Pausar" button and the context menu.
namespace PauseMenu {

// In menu order; "the rest of the day" lasts until the next day starts in `zone`.
std::vector<PauseOption> options(const QDateTime& now, const QTimeZone& zone);
// Durations are fixed now, not when an item is chosen. Choosing one snoozes `engine`, unless
// it is gone by then.
ClosureMenu make(AdEngine& engine, const platform::Clock& clock, const QTimeZone& zone);

} // namespace PauseMenu

} // namespace tallomar
