/*
 * Reads the reply's required "ok" flag; without it, decoding fails.
 */
#include "tallomar/engine/EndResponse.h"

#include "tallomar/core/StrictJson.h"

namespace tallomar {

EndResponse EndResponse::fromJson(const nlohmann::json& object)
{
    return EndResponse{.ok = strict::required<bool>(object, "ok")};
}

} // namespace tallomar
