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
        handedOver,  // the copy holding it took the hand-over and comes forward
        unanswered,  // the copy holding it neither took the hand-over nor let the claim go in time
        unavailable, // no claim can be made here: nothing is known of other copies
    };

    // Given to a copy started to replace one that is quitting (a move, an update): it waits
    // for that copy to let the claim go instead of handing over to it.
    static constexpr const char* takeOverArgument = "--take-over";

    virtual ~CopyClaim() = default;

    // Takes the claim when no copy holds it, else hands over. A holder that refuses (it is
    // leaving) or does not answer is waited for up to `seconds` to let the claim go, meanwhile
    // asked again while it has not refused. The main thread's events run meanwhile.
    virtual Outcome claim(double seconds) = 0;
    // Waits up to `seconds` for the copy holding the claim to let it go, then takes it; hands
    // over when that copy is still there and takes it. The main thread's events run meanwhile.
    virtual Outcome takeOver(double seconds) = 0;

    // Called on the main thread, while the claim is held, when another start handed over.
    std::function<void()> onHandOver;
    // Asked on the main thread before a hand-over is taken: a copy that is leaving refuses it,
    // so that the start waits for the claim and runs in its place.
    std::function<bool()> isLeaving;

protected:
    // Runs the main thread's events in short slices until `done` or `seconds` have passed.
    static bool waitUntil(const std::function<bool()>& done, double seconds);
    // Whether a hand-over that comes now is taken.
    bool takesHandOver() const { return !isLeaving || !isLeaving(); }
};

} // namespace platform
