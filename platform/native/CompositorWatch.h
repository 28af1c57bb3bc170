#pragma once

#include "platform/native/SelectionOwnerWatch.h"

namespace platform::native {

// Whether a compositing manager runs on the X screen: it owns the _NET_WM_CM_S<screen>
// selection while it does. `changed` tells when one starts or stops.
class CompositorWatch final : public SelectionOwnerWatch {
public:
    // An empty display name takes $DISPLAY.
    explicit CompositorWatch(QByteArray displayName = {})
        : SelectionOwnerWatch("_NET_WM_CM_S", std::move(displayName))
    {
    }

    // False while no server answers.
    bool runs() { return owned(); }
};

} // namespace platform::native
