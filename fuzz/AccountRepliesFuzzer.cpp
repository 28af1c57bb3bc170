// The account endpoints' replies.
#include "FuzzInput.h"

#include "tallomar/account/AccountResponse.h"
#include "tallomar/account/PairingPoll.h"
#include "tallomar/account/PairingStart.h"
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
    decode<AccountResponse>(json);
    decode<PairingStart>(json);
    decode<PairingPoll>(json);
    return 0;
}
