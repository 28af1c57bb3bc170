#pragma once

#include "tallomar/menubar/model/ExpiryStrip.h"
#include "tallomar/menubar/model/PresentationInputs.h"
#include "tallomar/menubar/model/ReconnectRow.h"
#include "tallomar/menubar/model/WindowTop.h"

#include <QTimeZone>
#include <optional>

namespace tallomar {

// What the dropdown panel shows.
struct WindowState {
    WindowTop top;
    bool showsEarnings = false; // balance, payout and week sections
    bool showsPause = false;    // the "Pausar" action
    std::optional<ExpiryStrip> expiryStrip;
    std::optional<ReconnectRow> reconnectRow;
    bool allowsUpdateConsent = false; // the update-consent card may replace the top card

    // `timeZone` reads the resume time of a capped hour.
    static WindowState make(const PresentationInputs& inputs, const QTimeZone& timeZone);
    // Signed in, physical, onboarded and linked: the same rule puts pause into the context menu.
    static bool offersPause(const PresentationInputs& inputs);

    friend bool operator==(const WindowState&, const WindowState&) = default;
};

} // namespace tallomar
