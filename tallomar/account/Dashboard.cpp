/*
 * Opens dashboard pages in the browser. open() works out the plain address and reads the user
 * token; with a token it passes copies of what is needed to openWithHandoff(), which asks for a
 * code and then opens either the sign-in address or the plain one.
 */
#include "tallomar/account/Dashboard.h"

#include "platform/Workspace.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/Keychain.h"
#include "tallomar/core/UrlPath.h"

#include <optional>

namespace tallomar {
namespace {

// Copies only: the Dashboard itself may be gone when the code arrives.
QCoro::Task<> openWithHandoff(AuthClient client, platform::Workspace* workspace, QString userToken, QUrl base,
                              QString target, QUrl plain)
{
    std::optional<QString> code;
    try {
        code = co_await client.handoffCode(userToken);
    } catch (const AuthError&) {
        // The plain page still gets the user there, only not signed in.
    }
    QUrl page = plain;
    if (code) {
        // For "/payouts" the sign-in page gets the code and a=/payouts, the page to go on to.
        const QUrl signIn = UrlPath::appending(base, QStringLiteral("entrar"),
                                               {{QStringLiteral("code"), *code}, {QStringLiteral("a"), target}});
        if (platform::Workspace::isWebAddress(signIn))
            page = signIn;
    }
    workspace->openURL(page);
}

} // namespace

Dashboard::Dashboard(const Config& config, Keychain& keychain, AuthClient client, platform::Workspace& workspace)
    : config_(config)
    , keychain_(keychain)
    , client_(std::move(client))
    , workspace_(workspace)
{
}

QCoro::Task<> Dashboard::open(QString path) const
{
    const QUrl base = config_.panelBaseURL();
    // "payouts" and "/payouts" both become "/payouts", and an empty path becomes "/". For "/" the
    // plain page is the base address itself; otherwise the leading slash is dropped before the
    // path is appended.
    const QString target = path.startsWith(u'/') ? path : QLatin1Char('/') + path;
    const QUrl plain = target == QLatin1String("/") ? base : UrlPath::appending(base, target.mid(1));
    const std::optional<QString> token = keychain_.get(Keychain::Key::userToken);
    if (!token) {
        workspace_.openURL(plain);
        co_return;
    }
    co_await openWithHandoff(client_, &workspace_, *token, base, target, plain);
}

} // namespace tallomar
