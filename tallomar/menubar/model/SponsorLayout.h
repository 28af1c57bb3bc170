#pragma once

#include "platform/Size.h"
#include "tallomar/core/AdMedia.h"

#include <QString>
#include <optional>

namespace tallomar {

// Which sponsor card the dropdown shows: the split card (text beside the picture) for a
// portrait or square picture, or the card without a picture.
class SponsorLayout {
public:
    enum class Kind { tall, full, square };

    static SponsorLayout tall(double height) { return SponsorLayout(Kind::tall, height); }
    static SponsorLayout full() { return SponsorLayout(Kind::full, 0); }
    static SponsorLayout square() { return SponsorLayout(Kind::square, 0); }

    // From the picture's shape (`imageSize` in pixels, once downloaded) and the length of the
    // description as the user sees it.
    static SponsorLayout make(const std::optional<AdMedia>& media, const std::optional<platform::Size>& imageSize,
                              const QString& description);

    Kind kind() const { return kind_; }
    // The split card's height in points: as given for `tall`, 170 for `square`.
    double height() const { return kind_ == Kind::square ? squareHeight : height_; }

    friend bool operator==(const SponsorLayout&, const SponsorLayout&) = default;

private:
    static constexpr double squareHeight = 170;

    SponsorLayout(Kind kind, double height) : kind_(kind), height_(height) {}

    Kind kind_;
    double height_;
};

// Characters as the user sees them (grapheme clusters).
qsizetype graphemeCount(const QString& text);

} // namespace tallomar
