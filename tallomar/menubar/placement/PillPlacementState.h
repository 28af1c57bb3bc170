#pragma once

#include "platform/Rect.h"
#include "tallomar/menubar/placement/PillPlacement.h"
#include "tallomar/menubar/placement/PillPlacementStabilizer.h"

#include <QObject>
#include <optional>

namespace tallomar {

// Where the status item settled, and whether the pill counts as really visible. One for the
// process; the overlay controller is its only writer, apart from the accounting read.
// `placement` is the only published field, and changed() fires only when it really changes.
class PillPlacementState final : public QObject {
    Q_OBJECT
public:
    explicit PillPlacementState(QObject* parent = nullptr);

    PillPlacement placement() const { return placement_; }
    const std::optional<platform::Rect>& currentFrame() const { return currentFrame_; }
    bool eligible() const { return eligible_; }
    bool blockedSinceAccountingTick() const { return blockedSinceAccountingTick_; }
    const PillPlacementStabilizer& stabilizer() const { return stabilizer_; }

    // An advancing sampling step: feeds the stabiliser, then mirrors what is established.
    // Answers whether the sample was committed.
    bool advance(const PillPlacementStabilizer::Sample& sample, bool missingItem);
    // An advancing step that built no sample (no display, or no window list).
    void discardPendingSample();

    // Eligibility rules, at the end of every sampling step, advancing or not.
    // The settled target is on `displayID` and the overlay's surface there is shown.
    bool surfaceCheck(quint32 displayID, bool surfaceVisible) const;
    // No display, or one without a number; also when the overlay stops.
    void deny();
    void judgeWithoutWindowList(bool surfaceCheckPassed);
    void judgeSample(PillPlacement samplePlacement, bool surfaceCheckPassed);

    // The engine's once-a-second question, after a non-advancing step: visible now and not
    // found hidden by any sample since the last question. Clears the blocked flag.
    bool takeAccountingAnswer();

Q_SIGNALS:
    void changed();

private:
    void mirrorEstablished();

    PillPlacement placement_ = PillPlacement::unknown;
    std::optional<platform::Rect> currentFrame_;
    bool eligible_ = false;
    bool blockedSinceAccountingTick_ = false;
    PillPlacementStabilizer stabilizer_;
};

} // namespace tallomar
