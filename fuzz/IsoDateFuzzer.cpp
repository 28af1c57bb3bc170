// Server dates; a date read is in UTC.
#include "FuzzInput.h"

#include "tallomar/core/IsoDate.h"

#include <QTimeZone>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto date = tallomar::parseIsoDate(QString::fromUtf8(fuzzInput(data, size)));
    if (date)
        FUZZ_CHECK(date->isValid() && date->timeSpec() == Qt::UTC);
    return 0;
}
