// Records the server sends and the earnings file holds: what decodes must encode and decode
// back to the same record.
#include "FuzzInput.h"

#include "tallomar/engine/HourStats.h"
#include "tallomar/shell/Ad.h"
#include "tallomar/shell/AdMedia.h"
#include "tallomar/shell/DayEarning.h"
#include "tallomar/shell/StrictJson.h"

using namespace tallomar;

namespace {

template <typename Record> void roundTrip(const strict::Json& json)
{
    try {
        const Record record = Record::fromJson(json);
        FUZZ_CHECK(Record::fromJson(strict::Json::parse(record.toJson().dump())) == record);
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
    roundTrip<Ad>(json);
    roundTrip<AdMedia>(json);
    roundTrip<DayEarning>(json);
    roundTrip<HourStats>(json);
    try {
        strict::required<std::vector<DayEarning>>(json, "days");
    } catch (const DecodeError&) {
    }
    return 0;
}
