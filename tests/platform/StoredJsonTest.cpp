#include "platform/StoredJson.h"

#include <QByteArray>
#include <gtest/gtest.h>

using platform::StoredJson;
using nlohmann::json;

namespace {

QByteArray nestedArrays(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

} // namespace

TEST(StoredJson, HandsOverTheElementsOfTheTopObjectsCollectionsOneByOne)
{
    const QByteArray text = R"({"total":3,"days":[{"day":1,"tags":[1,2]},7],"hours":{"9":{"n":1},"x":null},
        "note":"kept","empty":{}})";
    std::vector<std::tuple<std::string, std::string, json>> elements;
    const auto object = StoredJson::parseObject(text, [&](const std::string& collection, const std::string& key, json&& element) {
        elements.emplace_back(collection, key, std::move(element));
    });
    ASSERT_TRUE(object);
    EXPECT_EQ(*object, json::parse(R"({"total":3,"days":[],"hours":{},"note":"kept","empty":{}})"));
    const std::vector<std::tuple<std::string, std::string, json>> expected{
        {"days", "", json::parse(R"({"day":1,"tags":[1,2]})")},
        {"days", "", 7},
        {"hours", "9", json::parse(R"({"n":1})")},
        {"hours", "x", nullptr},
    };
    EXPECT_EQ(elements, expected);
}

TEST(StoredJson, RefusesWhatIsNotJsonOrIsNestedTooDeeply)
{
    const int limit = StoredJson::maxNesting;
    const auto ignore = [](const std::string&, const std::string&, json&&) {};
    struct Case {
        const char* name;
        QByteArray text;
        bool parses;
        bool isObject;
    };
    const std::vector<Case> cases{
        {"at the limit", nestedArrays(limit), true, false},
        {"one past the limit", nestedArrays(limit + 1), false, false},
        {"an object at the limit", "{\"days\":" + nestedArrays(limit - 1) + "}", true, true},
        {"past the limit inside an element", "{\"days\":" + nestedArrays(limit) + "}", false, false},
        {"a million open arrays", QByteArray(1'000'000, '['), false, false},
        {"not JSON", "{\"days\":[1,}", false, false},
        {"trailing text", "{} {}", false, false},
        {"an array at the top", "[1,2]", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StoredJson::parse(c.text).has_value(), c.parses);
        EXPECT_EQ(StoredJson::parseObject(c.text, ignore).has_value(), c.isObject);
    }
}
