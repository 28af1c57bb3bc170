#pragma once

#include "tallomar/core/BarState.h"
#include "tallomar/menubar/model/PresentationInputs.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tallomar {

// The one classification the pill and the dropdown are both derived from, so that they always
// agree. Internal to the presentation model.
class PresentationCase {
public:
    enum class Kind {
        timedPause,    // paused until a set time
        capped,        // the earnings cap for the hour was reached
        sponsor,       // an ad is running
        virtualMac,
        connect,       // no account linked
        unlinked,      // the account is signed in, the engine says the device is not
        profile,       // onboarding to finish
        openPause,     // paused without an end, or without a remaining-time text
        sharing,       // a screen is being shared or recorded
        noSpace,
        iconInBetween,
        preparing,     // placement not settled, bar hidden, or connecting
        idle,
        offline,
        waiting,       // no sponsor right now
    };

    // The rules in order; the first that holds decides.
    static PresentationCase resolve(const PresentationInputs& inputs);

    Kind kind() const { return kind_; }
    // For timedPause.
    const QString& remaining() const { return remaining_; }
    // For capped.
    const QDateTime& resumesAt() const { return resumesAt_; }
    // For sponsor.
    const BarState::Sponsor* sponsor() const { return sponsor_ ? &*sponsor_ : nullptr; }

    friend bool operator==(const PresentationCase&, const PresentationCase&) = default;

private:
    explicit PresentationCase(Kind kind) : kind_(kind) {}

    Kind kind_;
    QString remaining_;
    QDateTime resumesAt_;
    std::optional<BarState::Sponsor> sponsor_;
};

} // namespace tallomar
