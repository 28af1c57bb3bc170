#include "account/AuthOutcome.h"
#include "support/AccountServerFixture.h"
#include "tallomar/account/AuthClient.h"
#include "tools/standin/DashboardPages.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QCoroNetworkReply>
#include <gtest/gtest.h>

using namespace tallomar;

namespace {

struct Page {
    int status = 0;
    QString html;
    QByteArray location;
};

// A browser's view of the pages: HTML, and redirects not followed so they can be read.
struct DashboardPagesFixture : AccountServerFixture {
    DashboardPagesFixture() { server.add<standin::DashboardPages>(accounts); }

    QNetworkAccessManager browser;

    Page visit(const QByteArray& method, const QString& pageAndQuery)
    {
        QNetworkRequest request(QUrl(server.baseUrl().toString() + "/" + pageAndQuery));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = browser.sendCustomRequest(request, method);
        QCoro::waitFor(qCoro(reply).waitForFinished());
        Page page{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                  QString::fromUtf8(reply->readAll()), reply->rawHeader("Location")};
        reply->deleteLater();
        return page;
    }
};

} // namespace

TEST_F(DashboardPagesFixture, ApprovingOnThePairingPageConnectsTheNextPoll)
{
    const DeviceInfo info = device();
    const AuthClient client(config, http, info);
    const QString deviceToken = outcomeOf(client.registerDevice()).value.value();
    const QString id = outcomeOf(client.createPairing(deviceToken)).value.value().pairingId;

    const Page pending = visit("GET", "conectar?p=" + id);
    EXPECT_EQ(pending.status, 200);
    EXPECT_TRUE(pending.html.contains(id));
    EXPECT_TRUE(pending.html.contains("<form method=\"post\" action=\"conectar?p=" + id + "\">"));
    EXPECT_TRUE(pending.html.contains("Aprobar esta Mac"));

    EXPECT_EQ(visit("POST", "conectar?p=" + id).status, 200);
    const auto poll = outcomeOf(client.pollPairing(id, deviceToken)).value.value();
    EXPECT_EQ(poll.status, "connected");
    EXPECT_TRUE(poll.token && accounts.knowsUserToken(*poll.token));

    EXPECT_EQ(visit("POST", "conectar?p=" + id).status, 409) << "approved once only";
    EXPECT_TRUE(visit("GET", "conectar?p=" + id).html.contains("Estado: connected"));
    EXPECT_EQ(visit("GET", "conectar?p=unknown").status, 404);
}

TEST_F(DashboardPagesFixture, SignInTakesACodeOnceAndGoesOnOnlyWithinTheSite)
{
    const DeviceInfo info = device();
    const AuthClient client(config, http, info);
    const QString code = outcomeOf(client.handoffCode(accounts.issueUserToken())).value.value();

    const Page signedIn = visit("GET", "entrar?code=" + code + "&a=/payouts");
    EXPECT_EQ(signedIn.status, 303);
    EXPECT_EQ(signedIn.location, "/v1/payouts");
    EXPECT_EQ(visit("GET", "entrar?code=" + code + "&a=/payouts").status, 403) << "a code works once";

    const QString freshCode = outcomeOf(client.handoffCode(accounts.issueUserToken())).value.value();
    const Page elsewhere = visit("GET", "entrar?code=" + freshCode + "&a=//evil.example/%3Cscript%3E");
    EXPECT_EQ(elsewhere.status, 400);
    EXPECT_TRUE(elsewhere.location.isEmpty());
    EXPECT_FALSE(elsewhere.html.contains("<script>"));
    EXPECT_TRUE(elsewhere.html.contains("&lt;script&gt;"));
}
