#include "tools/standin/Server.h"
#include "tools/standin/TelemetryBackend.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

const QString reportKey = "0123456789abcdef0123456789abcdef";

struct TelemetryBackendFixture : ::testing::Test {
    standin::Server server;
    standin::TelemetryBackend& backend = server.add<standin::TelemetryBackend>("k7", reportKey);
    QNetworkAccessManager network;

    void SetUp() override { ASSERT_TRUE(server.listen()); }

    int post(const QString& endpoint, const QByteArray& header, const QByteArray& key, const QByteArray& body)
    {
        QNetworkRequest request(QUrl(server.baseUrl().toString() + "/" + endpoint));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!header.isEmpty())
            request.setRawHeader(header, key);
        QNetworkReply* reply = network.post(request, body);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(5000))
            return -1;
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }
};

} // namespace

TEST_F(TelemetryBackendFixture, TakesOnlyKeyedWellFormedBatchesAndReports)
{
    const QByteArray batch = R"({"batch":[{"event":"mac_app_active"}]})";
    const QByteArray report = R"({"event_id":"e1","level":"error"})";
    struct Case {
        const char* endpoint;
        QByteArray header;
        QByteArray key;
        QByteArray body;
        int status;
    };
    const Case refused[] = {
        {"batch", {}, {}, batch, 401},
        {"batch", "X-Project-Key", "k8", batch, 401},
        {"batch", "X-Report-Key", reportKey.toUtf8(), batch, 401},
        {"batch", "X-Project-Key", "k7", "not json", 400},
        {"batch", "X-Project-Key", "k7", R"({"batch":[{"name":"x"}]})", 400},
        {"api/42/reports", {}, {}, report, 401},
        {"api/42/reports", "X-Report-Key", "k7", report, 401},
        {"api/42/reports", "X-Report-Key", reportKey.toUtf8(), "[]", 400},
    };
    for (const auto& c : refused)
        EXPECT_EQ(post(c.endpoint, c.header, c.key, c.body), c.status) << c.endpoint << " " << c.body.constData();
    EXPECT_TRUE(backend.batches().empty());
    EXPECT_TRUE(backend.reports().empty());

    EXPECT_EQ(post("batch", "X-Project-Key", "k7", batch), 200);
    EXPECT_EQ(post("batch", "X-Project-Key", "k7", R"({"batch":[{"event":"a"},{"event":"b"}]})"), 200);
    EXPECT_EQ(post("api/42/reports", "X-Report-Key", reportKey.toUtf8(), report), 200);
    ASSERT_EQ(backend.events().size(), 3u);
    EXPECT_EQ(backend.events()[0]["event"], "mac_app_active");
    EXPECT_EQ(backend.events()[2]["event"], "b");
    ASSERT_EQ(backend.reports().size(), 1u);
    EXPECT_EQ(backend.reports()[0]["event_id"], "e1");
}
