/*
 * Checks how ReportDsn::parse splits a DSN into a public key and the URL that reports are posted
 * to, and which strings it refuses. The key moves out of the URL, and the last path segment
 * becomes the project number within the API path.
 */
#include "platform/ReportDsn.h"

#include <gtest/gtest.h>

using platform::ReportDsn;

TEST(ReportDsn, ParsesTheKeyAndTheReportsEndpoint)
{
    const QString key = "0123456789abcdef0123456789abcdef";
    // A path before the project number stays in front of /api, and a port is kept: :8443/relay/7
    // becomes :8443/relay/api/7/reports. Plain http is accepted here because the host is loopback.
    const std::vector<std::pair<QString, QString>> accepted{
        {"https://" + key + "@reports.example.org/42", "https://reports.example.org/api/42/reports"},
        {"https://" + key + "@reports.example.org:8443/relay/7", "https://reports.example.org:8443/relay/api/7/reports"},
        {"http://" + key + "@127.0.0.1:9000/1", "http://127.0.0.1:9000/api/1/reports"},
    };
    for (const auto& [dsn, endpoint] : accepted) {
        const auto parsed = ReportDsn::parse(dsn);
        ASSERT_TRUE(parsed) << dsn.toStdString();
        EXPECT_EQ(parsed->publicKey, key);
        EXPECT_EQ(parsed->reportsEndpoint.toString(), endpoint);
        EXPECT_TRUE(parsed->reportsEndpoint.userInfo().isEmpty()) << "the key never rides in the URL";
    }

    // Apart from the empty string, each row breaks a single rule, so a refusal points at that
    // rule. The ftp row uses the loopback host, for instance, so its scheme alone must be enough
    // to refuse it.
    const std::vector<QString> refused{
        "",
        "https://reports.example.org/42",                          // no key
        "https://0123456789ABCDEF0123456789ABCDEF@reports.example.org/42", // upper case
        "https://0123@reports.example.org/42",                     // short key
        "https://" + key + ":secret@reports.example.org/42",       // a secret part
        "https://" + key + "@reports.example.org/",                // no project
        "https://" + key + "@reports.example.org/abc",             // project not a number
        "https://" + key + "@reports.example.org/42?x=1",
        "http://" + key + "@reports.example.org/42",               // plain http off loopback
        "ftp://" + key + "@127.0.0.1/42",
        "https://" + key + "@/42",
    };
    for (const QString& dsn : refused)
        EXPECT_FALSE(ReportDsn::parse(dsn)) << dsn.toStdString();
}
