#pragma once

#include "tallomar/menubar/model/DarkCard.h"
#include "ui/View.h"

#include <functional>

namespace tallomar {

class Assets;

// A status card, 348 wide and as high as the card says: a row with the face at the left and no
// buttons when compact, else face, title, lines and buttons centred one under the other.
struct DarkCardView {
    static constexpr double width = 348;

    DarkCard card;
    std::function<void(CardButton::Action)> onAction;
    Assets* assets = nullptr;

    ui::View body() const;

private:
    ui::View face(double side) const;
    ui::View row() const;
    ui::View centred() const;
};

} // namespace tallomar
