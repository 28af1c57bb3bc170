#include "tallomar/core/HttpClient.h"
#include "tallomar/core/UrlPath.h"
#include "tools/standin/EventsBackend.h"
#include "tools/standin/Server.h"

#include <QCoroTask>
#include <gtest/gtest.h>

using nlohmann::json;

TEST(EventsBackend, KeepsTheEventsOfWellFormedUploadsOnly)
{
    standin::Server server;
    auto& backend = server.add<standin::EventsBackend>();
    ASSERT_TRUE(server.listen());
    tallomar::HttpClient http;
    const auto post = [&](const QByteArray& body) {
        tallomar::HttpRequest request{.kind = tallomar::CallKind::events,
                                      .method = "POST",
                                      .url = tallomar::UrlPath::appending(server.baseUrl(), "events"),
                                      .body = body};
        const auto result = QCoro::waitFor(http.send(request));
        const auto* response = std::get_if<tallomar::HttpResponse>(&result);
        return response ? response->status : 0;
    };

    for (const QByteArray body : {"", "not json", "[]", R"({"events":{}})", R"({"events":[{"event":"resume"},3]})"})
        EXPECT_EQ(post(body), 400) << body.toStdString();
    EXPECT_TRUE(backend.received().empty());

    EXPECT_EQ(post(R"({"events":[{"event":"resume"},{"event":"disable"}]})"), 200);
    EXPECT_EQ(post(R"({"events":[]})"), 200);
    EXPECT_EQ(backend.received(), (std::vector<json>{{{"event", "resume"}}, {{"event", "disable"}}}));
}
