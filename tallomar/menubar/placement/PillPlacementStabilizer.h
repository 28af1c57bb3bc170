#pragma once

#include "platform/Rect.h"
#include "tallomar/menubar/placement/PillPlacement.h"
#include "tallomar/menubar/placement/PillRenderTarget.h"

#include <QtGlobal>
#include <optional>

namespace tallomar {

// Turns measurements taken every 0.3 s into a settled one: a new sample settles after 3 equal
// samples in a row, or after 10 when the item vanished from a full bar (a menu bar briefly
// redrawing must not cost the user his place).
struct PillPlacementStabilizer {
    // One measurement. Frames and targets compare exactly; absent equals only absent.
    struct Sample {
        PillPlacement placement = PillPlacement::unknown;
        std::optional<platform::Rect> frame;
        std::optional<PillRenderTarget> target;

        bool operator==(const Sample&) const = default;
    };

    static constexpr qint64 samplesToSettle = 3;
    static constexpr qint64 samplesToSettleMissing = 10;

    Sample established;
    std::optional<Sample> pending;
    qint64 pendingCount = 0;
    bool pendingMissing = false; // `pending` was started while the item was missing from a full bar

    // One update step; `missingItem` is true when the item was missing and the sample's
    // placement is noSpace. Answers whether the sample was committed as `established`.
    bool update(const Sample& sample, bool missingItem);
    void dropPending();
};

} // namespace tallomar
