#include "platform/sim/FakeWorkspace.h"

#include <gtest/gtest.h>

TEST(Workspace, OpensOnlyWebAddressesWithAHost)
{
    const std::vector<std::pair<const char*, bool>> rows = {
        {"http://127.0.0.1:8787/v1/conectar?p=abc", true},
        {"https://panel.example.com/payouts", true},
        {"HTTPS://Panel.Example.com", true},
        {"file:///etc/passwd", false},
        {"mailto:ana@example.com", false},
        {"javascript:alert(1)", false},
        {"ftp://files.example.com/a", false},
        {"x-scheme-handler://panel.example.com", false},
        {"https:///no-host", false},
        {"http://", false},
        {"conectar?p=abc", false},
        {"", false},
    };
    for (const auto& [text, opens] : rows) {
        SCOPED_TRACE(text);
        platform::sim::FakeWorkspace workspace;
        const QUrl url(QString::fromUtf8(text));
        EXPECT_EQ(workspace.openURL(url), opens);
        EXPECT_EQ(workspace.openedURLs(), opens ? QList<QUrl>{url} : QList<QUrl>{});
    }
}

TEST(Workspace, AFailingDesktopRecordsTheCallAndAnswersFalse)
{
    platform::sim::FakeWorkspace workspace;
    workspace.setFailing(true);
    EXPECT_FALSE(workspace.openURL(QUrl("https://panel.example.com")));
    EXPECT_FALSE(workspace.openPanelSettings());
    EXPECT_EQ(workspace.openedURLs().size(), 1);
    EXPECT_EQ(workspace.panelSettingsRequests(), 1);
}
