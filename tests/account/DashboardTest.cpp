/*
 * Opens the dashboard for a table of sign-in states and paths, and checks the one address that
 * reaches the simulated workspace. A row sets the user token, may script a failed hand-off reply,
 * and expects either the plain page or the "entrar" page carrying a code and the target path. The
 * rows share one Dashboard, keychain and server, so the token and the workspace are set again
 * before each opening.
 */
#include "AuthStoreFixture.h"
#include "tallomar/account/Dashboard.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace tallomar;

TEST_F(AuthStoreFixture, TheDashboardOpensSignedInWhenItCanAndPlainOtherwise)
{
    const QString base = "https://panel.example.com/app";
    // A filled plainPage chooses the branch in the loop, and target is read only when plainPage is
    // empty.
    struct Row {
        const char* name;
        std::optional<QString> userToken;
        QString path;
        std::optional<int> handoffStatus; // a scripted failure of the hand-off
        QString plainPage;                // opened without a code
        QString target;                   // else "entrar" with this "a"
    };
    const QString token = accounts.issueUserToken();
    const std::vector<Row> rows = {
        {"signed out, bare path", std::nullopt, "payouts", std::nullopt, base + "/payouts", ""},
        {"signed out, leading slash", std::nullopt, "/payouts", std::nullopt, base + "/payouts", ""},
        {"signed out, home", std::nullopt, "/", std::nullopt, base, ""},
        {"signed out, empty path", std::nullopt, "", std::nullopt, base, ""},
        {"signed in, bare path", token, "payouts", std::nullopt, "", "/payouts"},
        {"signed in, leading slash", token, "/payouts", std::nullopt, "", "/payouts"},
        {"signed in, home", token, "/", std::nullopt, "", "/"},
        {"refused token", "revoked-token", "/settings", std::nullopt, base + "/settings", ""},
        {"hand-off fails", token, "/onboarding", 500, base + "/onboarding", ""},
    };
    const Dashboard dashboard(config, keychain, AuthClient(config, http, *info), workspace);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        keychain.set(row.userToken, Keychain::Key::userToken);
        if (row.handoffStatus)
            server.script("auth/handoff", standin::Script{.status = row.handoffStatus, .times = 1});
        workspace = {};

        // The task is kept instead of awaited at once, so the workspace can be examined while the
        // hand-off request is still out.
        auto opening = dashboard.open(row.path);
        if (row.userToken) {
            EXPECT_TRUE(workspace.openedURLs().isEmpty()) << "the page waits for the hand-off reply";
        }
        QCoro::waitFor(std::move(opening));

        ASSERT_EQ(workspace.openedURLs().size(), 1);
        const QUrl opened = workspace.openedURLs().first();
        if (!row.plainPage.isEmpty()) {
            EXPECT_EQ(opened, QUrl(row.plainPage));
            continue;
        }
        EXPECT_EQ(opened.adjusted(QUrl::RemoveQuery), QUrl(base + "/entrar"));
        const QUrlQuery query(opened);
        // The items are compared by position, so "code" has to come before "a". Both "payouts" and
        // "/payouts" must arrive as "/payouts".
        ASSERT_EQ(query.queryItems().size(), 2);
        EXPECT_EQ(query.queryItems()[0].first, "code");
        EXPECT_FALSE(query.queryItems()[0].second.isEmpty());
        EXPECT_EQ(query.queryItems()[1], qMakePair(QString("a"), row.target));
    }
    // The last row met the 500 reply with a valid token, so the keychain still shows what that
    // failure left behind.
    EXPECT_EQ(userToken(), token) << "a failed hand-off does not sign the user out";
}
