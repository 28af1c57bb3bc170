// A crash report left on disk by the last run; what decodes must encode again.
#include "FuzzInput.h"

#include "platform/ErrorEvent.h"
#include "platform/StoredJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<nlohmann::json> document = platform::StoredJson::parse(fuzzInput(data, size));
    const auto event = document ? platform::ErrorEvent::fromJson(*document) : std::nullopt;
    if (event)
        FUZZ_CHECK(platform::ErrorEvent::fromJson(nlohmann::json::parse(event->toJson().dump())).has_value());
    return 0;
}
