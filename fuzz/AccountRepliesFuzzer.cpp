// The account endpoints' replies.
#include "FuzzInput.h"

#include "tallomar/account/PairingPoll.h"
#include "tallomar/account/PairingStart.h"
#include "tallomar/core/AccountResponse.h"

using namespace tallomar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Bytes that are not JSON stop here. One parsed value goes to all three decoders, since a
    // refusal by one does not end the run.
    if (const auto json = fuzzJson(data, size)) {
        decodeRecord<AccountResponse>(*json);
        decodeRecord<PairingStart>(*json);
        decodeRecord<PairingPoll>(*json);
    }
    return 0;
}
