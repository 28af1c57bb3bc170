/*
 * Decodes an error reply as a whole or not at all: fromReply() turns a decoding failure into an
 * empty body.
 */
#include "tallomar/engine/ErrorBody.h"

#include "tallomar/core/StrictJson.h"

namespace tallomar {

ErrorBody ErrorBody::fromJson(const nlohmann::json& object)
{
    using namespace strict;
    return ErrorBody{
        .error = optional<QString>(object, "error"),
        .code = optional<QString>(object, "code"),
        .retryAfterSeconds = optional<qint64>(object, "retryAfterSeconds"),
        .expectedAbove = optional<qint64>(object, "expectedAbove"),
        .impressionsCompleted = optional<qint64>(object, "impressionsCompleted"),
        .balanceMicros = optional<qint64>(object, "balanceMicros"),
    };
}

ErrorBody ErrorBody::fromReply(const QByteArray& body)
{
    try {
        return strict::Codec<ErrorBody>::read(strict::parse(body));
    } catch (const DecodeError&) {
        // Valid fields are lost too: {"code": "x", "retryAfterSeconds": "60"} gives no code,
        // because the text in a number field throws.
        return {};
    }
}

} // namespace tallomar
