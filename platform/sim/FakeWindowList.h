#pragma once

#include "platform/WindowList.h"

namespace platform::sim {

// Front to back as given; `list` empty of value simulates a window server that cannot answer.
class FakeWindowList final : public WindowList {
public:
    std::optional<std::vector<Window>> windows() const override
    {
        ++reads;
        return list;
    }

    std::optional<std::vector<Window>> list = std::vector<Window>{};
    mutable int reads = 0;
};

} // namespace platform::sim
