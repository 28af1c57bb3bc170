#pragma once

#include "tallomar/core/Ad.h"
#include "tallomar/core/Face.h"
#include "tallomar/menubar/model/PresentationInputs.h"

#include <QString>
#include <QTimeZone>
#include <optional>
#include <variant>

namespace tallomar {

// What the menu-bar pill shows.
class PillState {
public:
    enum class Kind {
        sponsor,     // logo, name, tagline and the progress edge
        gray,        // a neutral status pill
        yellow,      // asks the user to act
        instruction, // asks the user to drag the pill to the notch
        preparing,   // pulses while the bar is being prepared
    };

    struct Sponsor {
        Ad ad;
        double progress = 0; // share of the current impression, 0 to 1
        friend bool operator==(const Sponsor&, const Sponsor&) = default;
    };
    struct Gray {
        Face face = Face::play;
        QString text;
        std::optional<QString> side; // a second, smaller text beside the main one
        bool centered = true;
        friend bool operator==(const Gray&, const Gray&) = default;
    };
    struct Yellow {
        Face face = Face::d1;
        QString text;
        bool centered = true;
        friend bool operator==(const Yellow&, const Yellow&) = default;
    };

    static PillState sponsor(Ad ad, double progress) { return {Kind::sponsor, Sponsor{std::move(ad), progress}}; }
    static PillState gray(Face face, QString text, std::optional<QString> side, bool centered)
    {
        return {Kind::gray, Gray{face, std::move(text), std::move(side), centered}};
    }
    static PillState yellow(Face face, QString text, bool centered)
    {
        return {Kind::yellow, Yellow{face, std::move(text), centered}};
    }
    static PillState instruction() { return {Kind::instruction, {}}; }
    static PillState preparing() { return {Kind::preparing, {}}; }

    // `timeZone` reads the resume time of a capped hour.
    static PillState make(const PresentationInputs& inputs, const QTimeZone& timeZone);

    // The words of the two states without a payload.
    static QString preparingText() { return QStringLiteral("Preparando tu barra..."); }
    static QString instructionText() { return QStringLiteral("+ ← arrástrame al notch"); }

    Kind kind() const { return kind_; }
    // The payload of that case, null for any other.
    const Sponsor* asSponsor() const { return std::get_if<Sponsor>(&payload_); }
    const Gray* asGray() const { return std::get_if<Gray>(&payload_); }
    const Yellow* asYellow() const { return std::get_if<Yellow>(&payload_); }

    friend bool operator==(const PillState&, const PillState&) = default;

private:
    using Payload = std::variant<std::monostate, Sponsor, Gray, Yellow>;
    PillState(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    Payload payload_;
};

} // namespace tallomar
