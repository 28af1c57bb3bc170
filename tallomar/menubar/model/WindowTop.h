/*
 * Holds one of four top cards as a kind plus a matching payload. The factories are the way to
 * build a specific card, and since the constructor taking both parts is private, kind and payload
 * stay in step. Readers switch on `kind()` and fetch the payload through the matching accessor.
 */
#pragma once

#include "tallomar/core/Ad.h"
#include "tallomar/menubar/model/BarFullKind.h"
#include "tallomar/menubar/model/DarkCard.h"
#include "tallomar/menubar/model/SponsorLayout.h"

#include <variant>

namespace tallomar {

// The card at the top of the dropdown.
class WindowTop {
public:
    enum class Kind { sponsor, barFull, card, preparing };

    struct Sponsor {
        Ad ad;
        double progress = 0;
        SponsorLayout layout = SponsorLayout::full();
        friend bool operator==(const Sponsor&, const Sponsor&) = default;
    };

    // Leaves the payload at `std::monostate`, the variant's first alternative, so all three
    // accessors return null.
    WindowTop() = default; // preparing

    static WindowTop sponsor(Ad ad, double progress, SponsorLayout layout)
    {
        return {Kind::sponsor, Sponsor{std::move(ad), progress, layout}};
    }
    static WindowTop barFull(BarFullKind kind) { return {Kind::barFull, kind}; }
    static WindowTop card(DarkCard card) { return {Kind::card, std::move(card)}; }
    static WindowTop preparing() { return {}; }

    Kind kind() const { return kind_; }
    // The payload of that case, null for any other.
    const Sponsor* asSponsor() const { return std::get_if<Sponsor>(&payload_); }
    const BarFullKind* asBarFull() const { return std::get_if<BarFullKind>(&payload_); }
    const DarkCard* asCard() const { return std::get_if<DarkCard>(&payload_); }

    friend bool operator==(const WindowTop&, const WindowTop&) = default;

private:
    using Payload = std::variant<std::monostate, Sponsor, BarFullKind, DarkCard>;
    // Not explicit, because the factories return braced lists that convert through it. A new
    // factory must pair the kind with its own payload type.
    WindowTop(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_ = Kind::preparing;
    Payload payload_;
};

} // namespace tallomar
