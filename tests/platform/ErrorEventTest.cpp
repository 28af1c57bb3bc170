/*
 * Puts one exception code at a time into an otherwise valid event and parses it with
 * ErrorEvent::fromJson. A whole number that fits a signed 64-bit integer must come through
 * unchanged; a code of any other kind makes the whole event fail to parse, not just lose its code.
 */
#include "platform/ErrorEvent.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <vector>

using platform::ErrorEvent;
using nlohmann::json;

TEST(ErrorEvent, AnExceptionCodeMustBeAnIntegerWithinRange)
{
    // A double counts when it is whole and in range: 30.0 gives 30, and -0x1p63 is exactly the
    // lowest qint64. 0x1p63 is one past the highest, 9223372036854775807, so it is refused both as
    // a double and as an unsigned integer.
    const std::vector<std::pair<json, std::optional<qint64>>> cases{
        {7, 7},
        {-9223372036854775807LL - 1, std::numeric_limits<qint64>::min()},
        {30.0, 30},
        {-0x1p63, std::numeric_limits<qint64>::min()},
        {2.5, std::nullopt},
        {1e300, std::nullopt},
        {-1e19, std::nullopt},
        {0x1p63, std::nullopt},
        {9223372036854775808ULL, std::nullopt},
        {"7", std::nullopt},
        {true, std::nullopt},
    };
    for (const auto& [code, expected] : cases) {
        const json document{{"event_id", "0123456789abcdef0123456789abcdef"},
                            {"exceptions", {{{"type", "x"}, {"code", code}}}}};
        const auto event = ErrorEvent::fromJson(document);
        if (expected) {
            ASSERT_TRUE(event) << code.dump();
            EXPECT_EQ(event->exceptions.at(0).code, expected) << code.dump();
        } else {
            EXPECT_FALSE(event) << code.dump();
        }
    }
}
