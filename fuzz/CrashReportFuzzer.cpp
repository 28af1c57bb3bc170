// A crash report left on disk by the last run; what decodes must encode again.
#include "FuzzInput.h"

#include "platform/ErrorEvent.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text = fuzzInput(data, size);
    const auto event = platform::ErrorEvent::fromJson(nlohmann::json::parse(text.begin(), text.end(), nullptr, false));
    if (event)
        FUZZ_CHECK(platform::ErrorEvent::fromJson(nlohmann::json::parse(event->toJson().dump())).has_value());
    return 0;
}
