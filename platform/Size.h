#pragma once

namespace platform {

// A width and a height, in points or pixels as the holder says; compared exactly.
struct Size {
    double width = 0;
    double height = 0;

    bool operator==(const Size&) const = default;
};

} // namespace platform
