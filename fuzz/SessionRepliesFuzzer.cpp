// The session endpoints' replies and error bodies.
#include "FuzzInput.h"

#include "tallomar/engine/EndResponse.h"
#include "tallomar/engine/ErrorBody.h"
#include "tallomar/engine/PingResponse.h"
#include "tallomar/engine/StartResponse.h"
#include "tallomar/shell/StrictJson.h"

using namespace tallomar;

namespace {

template <typename Reply> void decode(const strict::Json& json)
{
    try {
        Reply::fromJson(json);
    } catch (const DecodeError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    strict::Json json;
    try {
        json = strict::parse(fuzzInput(data, size));
    } catch (const DecodeError&) {
        return 0;
    }
    decode<StartResponse>(json);
    decode<PingResponse>(json);
    decode<EndResponse>(json);
    decode<ErrorBody>(json);
    return 0;
}
