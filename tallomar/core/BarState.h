#pragma once

#include "tallomar/core/Ad.h"
#include "tallomar/core/IneligibilityReason.h"

#include <QDateTime>
#include <optional>
#include <variant>

namespace tallomar {

// What the engine says the bar shows now. Compared by case and payload; progress compares
// exactly, so every change of progress is a change of state.
class BarState {
public:
    enum class Kind { sponsor, noActivity, snoozed, capped, signedOut, noSponsors, connecting, offline, sharing };

    struct Sponsor {
        Ad ad;
        double progress = 0; // elapsed fraction of the current impression, 0 to 1
        friend bool operator==(const Sponsor&, const Sponsor&) = default;
    };
    struct NoActivity {
        IneligibilityReason reason;
        friend bool operator==(const NoActivity&, const NoActivity&) = default;
    };
    struct Snoozed {
        std::optional<QDateTime> until; // none: until the user resumes
        friend bool operator==(const Snoozed&, const Snoozed&) = default;
    };
    struct Capped {
        QDateTime resumesAt;
        friend bool operator==(const Capped&, const Capped&) = default;
    };

    // Connecting, the engine's first state.
    BarState() = default;

    static BarState sponsor(Ad ad, double progress) { return {Kind::sponsor, Sponsor{std::move(ad), progress}}; }
    static BarState noActivity(IneligibilityReason reason) { return {Kind::noActivity, NoActivity{reason}}; }
    static BarState snoozed(std::optional<QDateTime> until) { return {Kind::snoozed, Snoozed{std::move(until)}}; }
    static BarState capped(QDateTime resumesAt) { return {Kind::capped, Capped{std::move(resumesAt)}}; }
    static BarState signedOut() { return {Kind::signedOut, {}}; }
    static BarState noSponsors() { return {Kind::noSponsors, {}}; }
    static BarState connecting() { return {Kind::connecting, {}}; }
    static BarState offline() { return {Kind::offline, {}}; }
    static BarState sharing() { return {Kind::sharing, {}}; }

    Kind kind() const { return kind_; }
    // The payload of that case, null for any other.
    const Sponsor* asSponsor() const { return std::get_if<Sponsor>(&payload_); }
    const NoActivity* asNoActivity() const { return std::get_if<NoActivity>(&payload_); }
    const Snoozed* asSnoozed() const { return std::get_if<Snoozed>(&payload_); }
    const Capped* asCapped() const { return std::get_if<Capped>(&payload_); }

    friend bool operator==(const BarState&, const BarState&) = default;

private:
    using Payload = std::variant<std::monostate, Sponsor, NoActivity, Snoozed, Capped>;
    BarState(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_ = Kind::connecting;
    Payload payload_;
};

} // namespace tallomar
