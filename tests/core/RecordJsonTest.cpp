/*
 * Feeds JSON to the record types and checks that reading is strict: a field of the wrong type is
 * refused, and the error names the path to it. Table rows change one thing at a time and compare
 * the outcome as a single string, "ok" or the failing key. Records are also written to text and
 * read back to show that nothing is lost on the way. The last tests cover the scalar helpers
 * behind the records and the ISO dates, which are parsed to UTC and formatted in whole seconds.
 */
#include "tallomar/core/Ad.h"
#include "support/DecodeFailure.h"
#include "tallomar/core/DayEarning.h"
#include "tallomar/core/IsoDate.h"
#include "tallomar/core/StrictJson.h"

#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace tallomar;
using Json = nlohmann::json;
using testing_support::decodeFailure;

namespace {

// Holds just the five required fields. Tests change a copy of it, and it is also the exact output
// expected for an ad without optional fields.
Json minimalAd()
{
    return Json{{"id", "ad-1"},
                {"sponsorName", "Lumen"},
                {"tagline", "Luz para todos"},
                {"clickURL", "https://lumen.example/ir"},
                {"accentHex", "#A766E8"}};
}

// Sets every optional field, so a field forgotten in writing or reading breaks the round trip. The
// colours all differ, so a key mixed up in one direction would show as well.
Ad fullAd()
{
    Ad ad;
    ad.id = "ad-2";
    ad.sponsorName = "Río";
    ad.tagline = "Agua · siempre";
    ad.clickURL = QUrl("https://rio.example/a?b=c");
    ad.accentHex = "#0A84FF";
    ad.bgHex = "#111111";
    ad.titleHex = "#222222";
    ad.taglineHex = "#333333";
    ad.windowBgHex = "#444444";
    ad.windowTitleHex = "#555555";
    ad.windowBodyHex = "#666666";
    ad.buttonBgHex = "#777777";
    ad.buttonTextHex = "#888888";
    ad.logoURL = QUrl("https://rio.example/logo.png");
    ad.symbolName = "drop.fill";
    ad.body = "Un texto largo…";
    ad.media = AdMedia{"image", QUrl("https://rio.example/m.png"), QUrl("https://rio.example/p.png"), "#ABCDEF"};
    return ad;
}

} // namespace

TEST(RecordJson, AdDecoding)
{
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string failsOn; // "ok" when it reads
    };
    // A null optional reads as if it were missing, but an empty or malformed URL is an error and
    // does not count as absent. Colour text and the media kind are taken as they come, and a
    // failure inside media is named by a dotted path.
    const std::vector<Case> cases{
        {"only required fields", [](Json&) {}, "ok"},
        {"unknown key", [](Json& j) { j["extra"] = {1, 2}; }, "ok"},
        {"null optionals", [](Json& j) { j["logoURL"] = nullptr; j["media"] = nullptr; j["bgHex"] = nullptr; }, "ok"},
        {"clickURL missing", [](Json& j) { j.erase("clickURL"); }, "clickURL"},
        {"clickURL null", [](Json& j) { j["clickURL"] = nullptr; }, "clickURL"},
        {"id a number", [](Json& j) { j["id"] = 7; }, "id"},
        {"tagline a bool", [](Json& j) { j["tagline"] = false; }, "tagline"},
        {"logoURL empty", [](Json& j) { j["logoURL"] = ""; }, "logoURL"},
        {"logoURL not a URL", [](Json& j) { j["logoURL"] = "http://exa mple.com"; }, "logoURL"},
        {"logoURL a number", [](Json& j) { j["logoURL"] = 1; }, "logoURL"},
        {"bgHex a bool", [](Json& j) { j["bgHex"] = true; }, "bgHex"},
        {"bad colour text still reads", [](Json& j) { j["bgHex"] = "not a colour"; }, "ok"},
        {"media a string", [](Json& j) { j["media"] = "image"; }, "media"},
        {"media without kind", [](Json& j) { j["media"] = Json::object(); }, "media.kind"},
        {"media url empty", [](Json& j) { j["media"] = {{"kind", "image"}, {"url", ""}}; }, "media.url"},
        {"media unknown kind", [](Json& j) { j["media"] = {{"kind", "video"}, {"extra", 1}}; }, "ok"},
    };
    for (const auto& c : cases) {
        // Each row starts from a fresh object, so one change cannot leak into the next case.
        Json json = minimalAd();
        c.change(json);
        EXPECT_EQ(decodeFailure<Ad>(json), c.failsOn) << c.name;
    }
    // When the root is not an object there is no key to name, so the reported path is empty.
    EXPECT_EQ(decodeFailure<Ad>(Json::array()), "");
}

TEST(RecordJson, AdWritesOnlyWhatItHasAndRoundTrips)
{
    Json withNulls = minimalAd();
    withNulls["logoURL"] = nullptr;
    const Ad minimal = Ad::fromJson(withNulls);
    EXPECT_EQ(minimal.logoURL, std::nullopt);
    // The null that was read is not written back: the key disappears, and the output equals the
    // minimal object.
    EXPECT_EQ(minimal.toJson(), minimalAd());

    const Ad full = fullAd();
    const Json written = full.toJson();
    // Five required keys, eight further colours, logoURL, symbolName, body and media make 17.
    // Raise this number when a field is added.
    EXPECT_EQ(written.size(), 17u);
    // Goes through text, not just through the JSON object in memory, so escaping and non-ASCII
    // characters are covered too.
    EXPECT_EQ(Ad::fromJson(Json::parse(written.dump())), full);

    Ad other = full;
    // Checks that equality looks inside media and at the optionals; if it skipped a field, the
    // round trip above would prove nothing about it.
    other.media->hex = std::nullopt;
    EXPECT_NE(other, full);
    other = full;
    other.logoURL = std::nullopt;
    EXPECT_NE(other, full);
}

TEST(RecordJson, DayEarningDecoding)
{
    // The date counts seconds from 2001-01-01 UTC: 9251 days * 86400 = 799286400 is 2026-05-01,
    // and the .5 becomes the 500 ms expected below. Read as Unix time it would land in 1995.
    const Json valid{{"dayKey", "2026-05-01"}, {"date", 799286400.5}, {"impressions", 12}, {"amountUSD", 0.034}};
    // Whole floats such as 3.0 pass as impressions, but 3.5, strings and booleans do not. 1e19 and
    // 9223372036854775808 (2^63) exceed the signed 64-bit range. A date of 1e16 seconds is a valid
    // double, but its 1e19 milliseconds no longer fit in 64 bits.
    const std::vector<std::pair<Json, std::string>> cases{
        {valid, "ok"},
        {Json{{"dayKey", "2026-05-01"}, {"date", 799286400}, {"impressions", 0}, {"amountUSD", 2}}, "ok"},
        {Json{{"dayKey", "2026-05-01"}, {"date", "2026-05-01T00:00:00Z"}, {"impressions", 1}, {"amountUSD", 1.0}}, "date"},
        {Json{{"dayKey", "2026-05-01"}, {"date", 0}, {"impressions", 3.0}, {"amountUSD", 1.0}}, "ok"},
        {Json{{"dayKey", "2026-05-01"}, {"date", 0}, {"impressions", 3.5}, {"amountUSD", 1.0}}, "impressions"},
        {Json{{"dayKey", "2026-05-01"}, {"date", 0}, {"impressions", "3"}, {"amountUSD", 1.0}}, "impressions"},
        {Json{{"dayKey", "2026-05-01"}, {"date", 0}, {"impressions", 1e19}, {"amountUSD", 1.0}}, "impressions"},
        {Json{{"dayKey", "2026-05-01"}, {"date", 1e16}, {"impressions", 1}, {"amountUSD", 1.0}}, "date"},
        {Json{{"dayKey", "2026-05-01"}, {"date", -1e308}, {"impressions", 1}, {"amountUSD", 1.0}}, "date"},
        {Json{{"dayKey", "2026-05-01"}, {"date", 0}, {"impressions", true}, {"amountUSD", 1.0}}, "impressions"},
        {Json{{"dayKey", "2026-05-01"}, {"date", 0}, {"impressions", 9223372036854775808ull}, {"amountUSD", 1.0}}, "impressions"},
        {Json{{"dayKey", "2026-05-01"}, {"date", 0}, {"impressions", 1}, {"amountUSD", false}}, "amountUSD"},
        {Json{{"dayKey", "2026-05-01"}, {"impressions", 1}, {"amountUSD", 1.0}}, "date"},
    };
    for (const auto& [json, failsOn] : cases)
        EXPECT_EQ(decodeFailure<DayEarning>(json), failsOn) << json.dump();

    const DayEarning day = DayEarning::fromJson(valid);
    EXPECT_EQ(day.date, QDateTime(QDate(2026, 5, 1), QTime(0, 0, 0, 500), Qt::UTC));
    EXPECT_EQ(DayEarning::fromJson(Json::parse(day.toJson().dump())), day);
}

TEST(RecordJson, ListsNameTheFailingElement)
{
    Json reply{{"days", Json::array()}};
    reply["days"].push_back(Json{{"dayKey", "a"}, {"date", 0}, {"impressions", 1}, {"amountUSD", 1}});
    reply["days"].push_back(Json{{"dayKey", "b"}, {"date", 0}, {"impressions", 1.5}, {"amountUSD", 1}});
    try {
        // The result is dropped on purpose, as the exception is what counts. Its key joins the
        // list name, the zero-based index and the field, so the second element is days[1].
        strict::required<std::vector<DayEarning>>(reply, "days");
        FAIL() << "decoded a wrong element";
    } catch (const DecodeError& error) {
        EXPECT_EQ(error.key(), "days[1].impressions");
    }
    // With the bad element gone the same list decodes, so the index above did point at the
    // culprit.
    reply["days"].erase(1);
    EXPECT_EQ(strict::required<std::vector<DayEarning>>(reply, "days").size(), 1u);
}

TEST(RecordJson, StrictScalars)
{
    // Booleans and numbers do not stand in for each other in either direction. An integer is still
    // accepted where a double is wanted, so 3 reads as 3.0.
    const Json object{{"flag", 1}, {"count", true}, {"ratio", 3}, {"yes", true}};
    EXPECT_THROW(strict::required<bool>(object, "flag"), DecodeError);
    EXPECT_THROW(strict::required<qint64>(object, "count"), DecodeError);
    EXPECT_THROW(strict::required<double>(object, "yes"), DecodeError);
    EXPECT_EQ(strict::required<double>(object, "ratio"), 3.0);
    // A float that is exactly an integer reads as one, to the edges of the 64-bit range.
    const Json whole{{"a", 30.0}, {"b", -0x1p63}, {"c", 0x1p63}, {"d", -0.0}};
    EXPECT_EQ(strict::required<qint64>(whole, "a"), 30);
    EXPECT_EQ(strict::required<qint64>(whole, "b"), std::numeric_limits<qint64>::min());
    // 2^63 is one more than the largest qint64, while -2^63 is exactly the smallest. The largest
    // value has no exact double and rounds up to 2^63, so a range check has to exclude that bound.
    EXPECT_THROW(strict::required<qint64>(whole, "c"), DecodeError);
    EXPECT_EQ(strict::required<qint64>(whole, "d"), 0);
    EXPECT_EQ(strict::required<bool>(object, "yes"), true);
    EXPECT_EQ(strict::optional<bool>(object, "absent"), std::nullopt);
    // Broken text is reported as DecodeError too, so callers need not catch the JSON library's own
    // parse exception.
    EXPECT_THROW(strict::parse("{\"a\": 1"), DecodeError);
    EXPECT_EQ(strict::parse("{\"a\": 1}")["a"], 1);
}

TEST(IsoDate, ParsesServerDates)
{
    const QDateTime ten(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);
    // Fractions are rounded to milliseconds: .2505 is 250.5 ms and becomes 251, where cutting
    // would give 250. Offsets are taken with or without a colon and converted, so 05:30 at -0430
    // is 10:00 UTC. The trailing newline row matters because "$" in a regular expression also
    // matches just before a final line break.
    const std::vector<std::pair<QString, std::optional<QDateTime>>> cases{
        {"2025-03-01T10:00:00Z", ten},
        {"2025-03-01T10:00:00.250Z", ten.addMSecs(250)},
        {"2025-03-01T10:00:00.2505Z", ten.addMSecs(251)},
        {"2025-03-01T11:00:00+01:00", ten},
        {"2025-03-01T05:30:00-0430", ten},
        {"2025-03-01T10:00:00", std::nullopt}, // no zone
        {"2025-03-01T10:00:00Z\n", std::nullopt},
        {"2025-02-30T10:00:00Z", std::nullopt},
        {"2025-03-01 10:00:00Z", std::nullopt},
        {"2025-03-01T10:00:00+25:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto parsed = parseIsoDate(text);
        EXPECT_EQ(parsed, expected) << text.toStdString();
        if (parsed) {
            // QDateTime equality compares moments in time, so the check above would pass for a
            // result in another zone.
            EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
        }
    }
}

TEST(IsoDate, FormatsUtcWholeSeconds)
{
    // The zone is given as 3600 seconds east of UTC, so 11:00:00.999 becomes 10:00:00.999. The
    // milliseconds are cut; rounding would give 10:00:01.
    const QDateTime inMadrid(QDate(2025, 3, 1), QTime(11, 0, 0, 999), QTimeZone(3600));
    EXPECT_EQ(formatIsoDate(inMadrid), "2025-03-01T10:00:00Z");
    // An invalid date gives empty text, which parseIsoDate() in turn refuses.
    EXPECT_EQ(formatIsoDate(QDateTime()), "");
}
