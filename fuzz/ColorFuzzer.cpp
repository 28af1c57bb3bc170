// Colour texts from the server; reading one never fails and always gives an opaque colour.
#include "FuzzInput.h"

#include "tallomar/core/Color.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QColor color = tallomar::colorFromHex(QString::fromUtf8(fuzzInput(data, size)));
    FUZZ_CHECK(color.isValid() && color.alpha() == 255);
    tallomar::isLight(color);
    return 0;
}
