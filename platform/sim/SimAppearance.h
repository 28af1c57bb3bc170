/*
 * Holds the menu bar scheme, light at first; setting it stores the value, then emits changed(),
 * even if equal.
 */
#pragma once

#include "platform/Appearance.h"

namespace platform::sim {

class SimAppearance final : public Appearance {
public:
    Scheme menuBarScheme() const override { return scheme_; }
    void setScheme(Scheme scheme)
    {
        scheme_ = scheme;
        Q_EMIT changed();
    }

private:
    Scheme scheme_ = Scheme::light;
};

} // namespace platform::sim
