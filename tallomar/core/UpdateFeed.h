#pragma once

#include <QString>
#include <optional>

namespace tallomar {

// The one rule for an alternative update feed address.
class UpdateFeed {
public:
    UpdateFeed() = delete;

    // The text itself when it is an "https" address (the scheme written in lower case) with a
    // host, or plain "http" to a loopback host for a local stand-in server; otherwise no value.
    static std::optional<QString> override(const std::optional<QString>& text);
};

} // namespace tallomar
