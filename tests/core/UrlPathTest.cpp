/*
 * Checks how request addresses are built from a base address plus a path, query items or one
 * segment from outside. Results are compared in encoded form, because the difference between a
 * separator and an escaped character is what matters here. A path may carry slashes and its own
 * query, whereas a segment is taken literally and may be refused.
 */
#include "tallomar/core/UrlPath.h"

#include <gtest/gtest.h>

using tallomar::UrlPath;

namespace {
// toEncoded() yields pure ASCII, so the Latin-1 conversion loses nothing.
QString encoded(const QUrl& url)
{
    return QString::fromLatin1(url.toEncoded());
}
} // namespace

TEST(UrlPath, AppendingKeepsTheBasePathWithOneSlash)
{
    struct Case {
        const char* base;
        const char* path;
        const char* expected;
    };
    // Runs of slashes at the join shrink to one, whichever side they come from. The base's own
    // query and fragment are dropped, while a query written in the path is kept. A "#" in the path
    // is escaped to %23 and does not start a fragment.
    const Case cases[] = {
        {"https://api.tallomar.app/v1", "session/start", "https://api.tallomar.app/v1/session/start"},
        {"https://api.tallomar.app/v1/", "session/start", "https://api.tallomar.app/v1/session/start"},
        {"https://api.tallomar.app/v1", "/session/start", "https://api.tallomar.app/v1/session/start"},
        {"https://api.tallomar.app/v1//", "//session/start", "https://api.tallomar.app/v1/session/start"},
        {"https://api.tallomar.app", "me", "https://api.tallomar.app/me"},
        {"https://api.tallomar.app/", "me", "https://api.tallomar.app/me"},
        {"http://127.0.0.1:8787/v1", "me/earnings/daily?days=7", "http://127.0.0.1:8787/v1/me/earnings/daily?days=7"},
        {"https://api.tallomar.app/v1?debug=1#top", "me", "https://api.tallomar.app/v1/me"},
        {"https://api.tallomar.app/v1", "a b#c", "https://api.tallomar.app/v1/a%20b%23c"},
        {"https://api.tallomar.app/api/v1", "auth/logout", "https://api.tallomar.app/api/v1/auth/logout"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encoded(UrlPath::appending(QUrl(c.base), c.path)), c.expected) << c.base << " + " << c.path;
}

TEST(UrlPath, QueryItemsAreEncodedForAQuery)
{
    const QUrl base("https://api.tallomar.app/v1");
    struct Case {
        QString value;
        const char* expectedQuery;
    };
    // "+" has to become %2B, since form decoding reads a bare plus as a space and "Etc/GMT+3"
    // would name another zone. "/" may stay as it is in a query. An empty value keeps its "tz="
    // instead of vanishing.
    const Case cases[] = {
        {"America/Argentina/Buenos_Aires", "days=7&tz=America/Argentina/Buenos_Aires"},
        {"Etc/GMT+3", "days=7&tz=Etc/GMT%2B3"},
        {"a&b=c d#é?", "days=7&tz=a%26b%3Dc%20d%23%C3%A9%3F"},
        {"", "days=7&tz="},
    };
    for (const auto& c : cases) {
        const QUrl url = UrlPath::appending(base, "me/earnings/daily", {{"days", "7"}, {"tz", c.value}});
        EXPECT_EQ(encoded(url), QString("https://api.tallomar.app/v1/me/earnings/daily?") + c.expectedQuery)
            << c.value.toStdString();
    }
    // Items replace a query written into the path.
    EXPECT_EQ(encoded(UrlPath::appending(base, "me?x=1", {{"y", "2"}})), "https://api.tallomar.app/v1/me?y=2");
}

TEST(UrlPath, ASegmentFromOutsideIsOneEncodedSegment)
{
    const QUrl base("https://api.tallomar.app/v1/devices/pairings");
    struct Case {
        QString segment;
        const char* expected; // nullptr: refused
    };
    // "%2F" becomes "%252F": the input is treated as plain text, never as already encoded. "." and
    // ".." are refused because they are path steps that escaping cannot disguise, while "..." is
    // an ordinary name.
    const Case cases[] = {
        {"p-123", "https://api.tallomar.app/v1/devices/pairings/p-123"},
        {"a/b", "https://api.tallomar.app/v1/devices/pairings/a%2Fb"},
        {"../me", "https://api.tallomar.app/v1/devices/pairings/..%2Fme"},
        {"a?b", "https://api.tallomar.app/v1/devices/pairings/a%3Fb"},
        {"a#b", "https://api.tallomar.app/v1/devices/pairings/a%23b"},
        {"%2F", "https://api.tallomar.app/v1/devices/pairings/%252F"},
        {"ñ x", "https://api.tallomar.app/v1/devices/pairings/%C3%B1%20x"},
        {"...", "https://api.tallomar.app/v1/devices/pairings/..."},
        {"", nullptr},
        {".", nullptr},
        {"..", nullptr},
    };
    for (const auto& c : cases) {
        const auto url = UrlPath::appendingSegment(base, c.segment);
        if (!c.expected) {
            EXPECT_FALSE(url.has_value()) << c.segment.toStdString();
            continue;
        }
        ASSERT_TRUE(url.has_value()) << c.segment.toStdString();
        EXPECT_EQ(encoded(*url), c.expected);
        // The base path has three slashes and the join adds the fourth. If "a/b" kept its slash
        // there would be five; FullyEncoded keeps %2F from being decoded before the count.
        EXPECT_EQ(url->path(QUrl::FullyEncoded).count('/'), 4) << c.segment.toStdString();
    }
    // From a base with a trailing slash too.
    EXPECT_EQ(encoded(*UrlPath::appendingSegment(QUrl("http://h/v1/"), "x")), "http://h/v1/x");
}
