#pragma once

namespace tallomar {

// The advice the space guide's panel shows.
class GuideStep {
public:
    enum class Kind { needsRoom, unmeasured, fits };

    // `fraction`: the share of the needed width that is already free, 0 to 1.
    static GuideStep needsRoom(double fraction) { return GuideStep(Kind::needsRoom, fraction); }
    static GuideStep unmeasured() { return GuideStep(Kind::unmeasured, 0); }
    static GuideStep fits() { return GuideStep(Kind::fits, 0); }

    Kind kind() const { return kind_; }
    double fraction() const { return fraction_; }

    bool operator==(const GuideStep&) const = default;

private:
    GuideStep(Kind kind, double fraction) : kind_(kind), fraction_(fraction) {}

    Kind kind_;
    double fraction_;
};

} // namespace tallomar
