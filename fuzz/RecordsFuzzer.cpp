// Records the server sends and the files hold. What the files hold must encode and decode back
// to the same record; an ad is never written, and a URL's text need not survive a round trip.
#include "FuzzInput.h"

#include "tallomar/core/Ad.h"
#include "tallomar/core/AdMedia.h"
#include "tallomar/core/DayEarning.h"
#include "tallomar/engine/HourStats.h"

using namespace tallomar;

namespace {

template <typename Record> void roundTrip(const strict::Json& json)
{
    if (const auto record = decodeRecord<Record>(json))
        FUZZ_CHECK(Record::fromJson(strict::Json::parse(record->toJson().dump())) == *record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto json = fuzzJson(data, size);
    if (!json)
        return 0;
    decodeRecord<Ad>(*json);
    decodeRecord<AdMedia>(*json);
    roundTrip<DayEarning>(*json);
    roundTrip<HourStats>(*json);
    try {
        strict::required<std::vector<DayEarning>>(*json, "days");
    } catch (const DecodeError&) {
    }
    return 0;
}
