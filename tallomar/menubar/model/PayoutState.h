#pragma once

namespace tallomar {

// How far the balance stands from the payout minimum.
class PayoutState {
public:
    enum class Kind {
        remaining,  // US dollars still missing to the minimum
        reachedOff, // minimum reached, payouts not enabled for the account
        reachedOn,  // minimum reached, payouts enabled
    };

    static PayoutState remaining(double dollars) { return PayoutState(Kind::remaining, dollars); }
    static PayoutState reachedOff() { return PayoutState(Kind::reachedOff, 0); }
    static PayoutState reachedOn() { return PayoutState(Kind::reachedOn, 0); }

    Kind kind() const { return kind_; }
    // Only for `remaining`.
    double remainingDollars() const { return remaining_; }

    friend bool operator==(const PayoutState&, const PayoutState&) = default;

private:
    PayoutState(Kind kind, double remaining) : kind_(kind), remaining_(remaining) {}

    Kind kind_;
    double remaining_;
};

} // namespace tallomar
