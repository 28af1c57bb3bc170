#include "platform/ReportDsn.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

struct StandinProgram : ::testing::Test {
    QProcess program;

    ~StandinProgram() override
    {
        program.kill();
        program.waitForFinished(5000);
    }

    // The next line the program prints, or an empty one when none comes in time.
    QString printedLine()
    {
        const QDeadlineTimer deadline(5000);
        while (!program.canReadLine() && program.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        return QString::fromUtf8(program.readLine()).trimmed();
    }
};

} // namespace

TEST_F(StandinProgram, PrintsItsUrlAndStartsASessionForItsDefaultDevice)
{
    program.start(TALLOMAR_STANDIN_PROGRAM, {"--port", "0"});
    ASSERT_TRUE(program.waitForStarted(5000));
    const QUrl base(printedLine());
    ASSERT_TRUE(base.isValid() && base.host() == "127.0.0.1" && base.port() > 0) << base.toString().toStdString();

    const QString dsnPrefix = "error DSN: ";
    QString dsnLine;
    for (int i = 0; i < 3 && !dsnLine.startsWith(dsnPrefix); ++i)
        dsnLine = printedLine();
    ASSERT_TRUE(dsnLine.startsWith(dsnPrefix)) << dsnLine.toStdString();
    const auto dsn = platform::ReportDsn::parse(dsnLine.mid(dsnPrefix.size()));
    ASSERT_TRUE(dsn) << "the printed DSN is one the app takes";
    EXPECT_EQ(dsn->reportsEndpoint.toString(), base.toString() + "/api/1/reports");

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(base.toString() + "/session/start"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setRawHeader("Authorization", "Bearer standin-device-token");
    request.setTransferTimeout(5000);
    QNetworkReply* reply = network.post(request, "{}");
    QSignalSpy finished(reply, &QNetworkReply::finished);
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const auto body = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    ASSERT_TRUE(body.is_object());
    ASSERT_TRUE(body.value("sessionId", nlohmann::json()).is_string());
    EXPECT_FALSE(body["sessionId"].get<std::string>().empty());
}
