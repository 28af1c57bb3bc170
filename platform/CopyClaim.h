#pragma once

#include <functional>

namespace platform {

// The claim that makes one copy of the application the one that runs for its user. A start
// that finds it held hands over to the copy holding it, which comes forward, and ends. The
// claim goes with the process that holds it, however that process ends.
class CopyClaim {
public:
    enum class Outcome {
        claimed,     // this copy holds the claim
        handedOver,  // another copy holds it and was asked to come forward
        unavailable, // no claim can be made here: nothing is known of other copies
    };

    // Given to a copy started to replace one that is quitting (a move, an update): it waits
    // for that copy to let the claim go instead of handing over to it.
    static constexpr const char* takeOverArgument = "--take-over";

    virtual ~CopyClaim() = default;

    // Takes the claim when no copy holds it, else hands over; waits on the holder only briefly.
    virtual Outcome claim() = 0;
    // Waits up to `seconds` for the copy holding the claim to let it go, then takes it; hands
    // over when that copy is still there. The main thread's events run meanwhile.
    virtual Outcome takeOver(double seconds) = 0;

    // Called on the main thread, while the claim is held, when another start handed over.
    std::function<void()> onHandOver;

protected:
    // Runs the main thread's events in short slices until `done` or `seconds` have passed.
    static bool waitUntil(const std::function<bool()>& done, double seconds);
};

} // namespace platform
