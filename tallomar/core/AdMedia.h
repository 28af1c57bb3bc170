#pragma once

#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>

namespace tallomar {

// An ad's media; the panel lays out only kind "image" with a url as a picture.
struct AdMedia {
    QString kind;
    std::optional<QUrl> url;
    std::optional<QUrl> posterURL;
    std::optional<QString> hex;

    // Throws DecodeError.
    static AdMedia fromJson(const nlohmann::json& object);
    nlohmann::json toJson() const;

    friend bool operator==(const AdMedia&, const AdMedia&) = default;
};

} // namespace tallomar
