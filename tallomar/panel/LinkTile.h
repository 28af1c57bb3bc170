#pragma once

#include "ui/Image.h"
#include "ui/View.h"

#include <optional>

namespace tallomar {

class Assets;

// The square tile of the mascot linking a Mac to the account; empty and transparent, at the
// same size, when the artwork is missing.
class LinkTile {
public:
    LinkTile(Assets& assets, double size);

    ui::View body() const;

private:
    std::optional<ui::Image> artwork_;
    double size_;
};

} // namespace tallomar
