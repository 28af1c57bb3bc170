#pragma once

#include "platform/Rect.h"

#include <optional>

namespace tallomar {

// The outcome of looking for the status item's window among the menu-bar windows.
class ItemMatch {
public:
    enum class Kind { found, missing, ambiguous };

    static ItemMatch found(const platform::Rect& frame) { return ItemMatch(Kind::found, frame); }
    static ItemMatch missing() { return ItemMatch(Kind::missing, std::nullopt); }
    static ItemMatch ambiguous() { return ItemMatch(Kind::ambiguous, std::nullopt); }

    Kind kind() const { return kind_; }
    bool isFound() const { return kind_ == Kind::found; }
    // The matched window's frame; present only for `found`.
    const std::optional<platform::Rect>& frame() const { return frame_; }

    bool operator==(const ItemMatch&) const = default;

private:
    ItemMatch(Kind kind, std::optional<platform::Rect> frame) : kind_(kind), frame_(frame) {}

    Kind kind_;
    std::optional<platform::Rect> frame_;
};

} // namespace tallomar
