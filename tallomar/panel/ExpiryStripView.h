#pragma once

#include "tallomar/menubar/model/ExpiryStrip.h"
#include "ui/View.h"

#include <functional>

namespace tallomar {

class Assets;

// The yellow strip warning that this Mac's account session is about to expire, with its
// reconnect button.
struct ExpiryStripView {
    ExpiryStrip strip;
    std::function<void()> onReconnect;
    Assets& assets;

    ui::View body() const;
};

} // namespace tallomar
