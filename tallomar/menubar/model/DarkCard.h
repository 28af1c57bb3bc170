#pragma once

#include "tallomar/core/Face.h"
#include "tallomar/menubar/model/CardButton.h"

#include <QStringList>
#include <vector>

namespace tallomar {

// A status card at the top of the dropdown.
struct DarkCard {
    Face face = Face::play;
    QString title;
    QStringList lines;  // each one line
    double height = 0;  // points, fixed
    std::vector<CardButton> buttons; // left to right, at most two
    bool compact = false; // one row with the face at the left, and no buttons

    friend bool operator==(const DarkCard&, const DarkCard&) = default;
};

} // namespace tallomar
