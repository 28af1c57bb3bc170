#pragma once

#include "tools/standin/Request.h"

#include <nlohmann/json.hpp>

namespace standin {

// One reply: any status, any raw bytes.
struct Response {
    int status = 200;
    QByteArray body{};
    HeaderList headers{};

    static Response json(int status, const nlohmann::json& body);
    // The error body clients read: {"error": message, "code": code, ...extra}.
    static Response error(int status, const QString& message, const QString& code = {},
                          const nlohmann::json& extra = nlohmann::json::object());

    // Status line, headers (with Content-Length and "Connection: close") and body.
    QByteArray serialized() const;
};

} // namespace standin
