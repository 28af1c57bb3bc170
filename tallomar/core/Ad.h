#pragma once

#include "tallomar/core/AdMedia.h"

#include <QColor>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

namespace tallomar {

// One sponsor's ad as the earnings server sends it. `id` is its identity in lists.
// The colour fields are colour texts ("#" and six hex digits); nothing checks them on reading.
struct Ad {
    QString id;
    QString sponsorName;
    QString tagline;
    QUrl clickURL;
    QString accentHex;
    std::optional<QString> bgHex;
    std::optional<QString> titleHex;
    std::optional<QString> taglineHex;
    std::optional<QString> windowBgHex;
    std::optional<QString> windowTitleHex;
    std::optional<QString> windowBodyHex;
    std::optional<QString> buttonBgHex;
    std::optional<QString> buttonTextHex;
    std::optional<QUrl> logoURL;
    std::optional<QString> symbolName;
    std::optional<QString> body;
    std::optional<AdMedia> media;

    // Throws DecodeError: a required field missing or null, a wrong type, a URL that does not parse.
    static Ad fromJson(const nlohmann::json& object);
    nlohmann::json toJson() const;

    // The colour of `hex` only when it is exactly "#" and six hex digits, else `fallback`.
    // The sponsor views build their colour roles on it.
    static QColor color(const std::optional<QString>& hex, const QColor& fallback);
    // The colour of `buttonBgHex` when it is exactly "#" and six hex digits, else none.
    std::optional<QColor> buttonBgColor() const;

    friend bool operator==(const Ad&, const Ad&) = default;
};

} // namespace tallomar
