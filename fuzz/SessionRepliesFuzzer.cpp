// The session endpoints' replies and error bodies.
#include "FuzzInput.h"

#include "tallomar/engine/EndResponse.h"
#include "tallomar/engine/ErrorBody.h"
#include "tallomar/engine/PingResponse.h"
#include "tallomar/engine/StartResponse.h"

using namespace tallomar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The same value is tried as every kind of reply, error body included. A DecodeError counts as
    // an answer; any other exception escapes and ends the run.
    if (const auto json = fuzzJson(data, size)) {
        decodeRecord<StartResponse>(*json);
        decodeRecord<PingResponse>(*json);
        decodeRecord<EndResponse>(*json);
        decodeRecord<ErrorBody>(*json);
    }
    return 0;
}
