#include "platform/UpdateRelease.h"

#include <gtest/gtest.h>

using platform::UpdateRelease;

namespace {

const QByteArray signature = QByteArray(64, '\x5a').toBase64();

QByteArray feed(const QByteArray& version, const QByteArray& size, const QByteArray& sig = signature,
                const QByteArray& url = "\"https://example.com/app-1.2.0.tar\"")
{
    return "{\"version\": " + version + ", \"url\": " + url + ", \"size\": " + size + ", \"signature\": \"" + sig
        + "\", \"notes\": \"Arreglos\", \"extra\": 1}";
}

} // namespace

TEST(UpdateRelease, ReadsAFeedAndWritesItBack)
{
    const auto release = UpdateRelease::fromFeed(feed("\"1.2.0\"", "4096"));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, "1.2.0");
    EXPECT_EQ(release->url, QUrl("https://example.com/app-1.2.0.tar"));
    EXPECT_EQ(release->size, 4096);
    EXPECT_EQ(release->signature, QByteArray(64, '\x5a'));
    EXPECT_EQ(release->notes, "Arreglos");
    const auto again = UpdateRelease::fromFeed(release->toFeed());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->toFeed(), release->toFeed());
}

TEST(UpdateRelease, RefusesMalformedFeeds)
{
    const std::vector<QByteArray> documents{
        "not json",
        "[]",
        feed("\"1.2.0-beta\"", "4096"),
        feed("1.2", "4096"),
        feed("\"1.2.0\"", "\"4096\""),
        feed("\"1.2.0\"", "0"),
        feed("\"1.2.0\"", "-5"),
        feed("\"1.2.0\"", "4096.0"),
        feed("\"1.2.0\"", "18446744073709551615"),
        feed("\"1.2.0\"", "4096", QByteArray(63, 'a').toBase64()),
        feed("\"1.2.0\"", "4096", "!!not base64!!"),
        feed("\"1.2.0\"", "4096", signature, "\"app.tar\""),
        feed("\"1.2.0\"", "4096", signature, "null"),
        "{\"version\": \"1.2.0\", \"url\": \"https://e.com/a\", \"size\": 1, \"signature\": \"" + signature + "\"}",
    };
    for (const auto& document : documents) {
        QString error;
        EXPECT_FALSE(UpdateRelease::fromFeed(document, &error)) << document.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(UpdateRelease, NewerComparesDottedNumbers)
{
    struct Row {
        const char* candidate;
        const char* current;
        bool newer;
    };
    const std::vector<Row> rows{
        {"1.2.0", "1.1.9", true}, {"1.10", "1.9", true},  {"2", "1.99.99", true},
        {"1.2", "1.2.0", false},  {"1.2.0", "1.2", false}, {"1.1.9", "1.2.0", false},
        {"1.2.0x", "1.0", false}, {"1.3", "", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(UpdateRelease::isNewer(row.candidate, row.current), row.newer) << row.candidate << " vs " << row.current;
}
