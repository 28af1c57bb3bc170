#include "tallomar/core/HttpClient.h"
#include "tools/standin/Server.h"
#include "tools/standin/UpdateBackend.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(UpdateBackend, ServesPutFilesThenTheFolderAndNothingOutsideIt)
{
    QTemporaryDir dir;
    for (const char* name : {"feed.json", ".hidden"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("on disk: ") + name);
    }
    standin::Server server;
    auto& backend = server.add<standin::UpdateBackend>(dir.path());
    backend.put("app-2.0.0.tar", "archive bytes");
    ASSERT_TRUE(server.listen());
    tallomar::HttpClient http;
    // Anything other than a response, such as a failed connection, comes back as status 0, which
    // can't pass for the 200 or 404 expected below.
    const auto get = [&](const QString& path) -> std::pair<int, QByteArray> {
        const auto result = QCoro::waitFor(http.send({.url = QUrl(server.baseUrl().toString() + path)}));
        const auto* response = std::get_if<tallomar::HttpResponse>(&result);
        return response ? std::pair{response->status, response->body} : std::pair{0, QByteArray()};
    };

    EXPECT_EQ(get("/updates/app-2.0.0.tar"), (std::pair<int, QByteArray>{200, "archive bytes"}));
    EXPECT_EQ(get("/updates/feed.json"), (std::pair<int, QByteArray>{200, "on disk: feed.json"}));
    // `.hidden` does exist in the folder, so its 404 shows a refusal and not a missing file.
    for (const char* refused : {"/updates/.hidden", "/updates/missing.tar", "/updates/..%2Fsecret", "/updates/a%2Fb"})
        EXPECT_EQ(get(refused).first, 404) << refused;
}
