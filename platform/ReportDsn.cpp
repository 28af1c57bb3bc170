/*
 * Checks a DSN part by part, then builds the reports address from the accepted parts alone.
 */
#include "platform/ReportDsn.h"

#include "platform/SecureEndpoint.h"

#include <QRegularExpression>

namespace platform {

std::optional<ReportDsn> ReportDsn::parse(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!isSecureEndpoint(url) || url.hasQuery() || url.hasFragment() || !url.password().isEmpty())
        return std::nullopt;
    static const QRegularExpression key("^[0-9a-f]{32}$");
    if (!key.match(url.userName()).hasMatch())
        return std::nullopt;
    static const QRegularExpression path("^(/.*)?/([0-9]+)$");
    // The greedy prefix leaves only the last segment as project: "/a/b/42" splits into "/a/b" and
    // "42", giving "/a/b/api/42/reports".
    const auto parts = path.match(url.path());
    if (!parts.hasMatch())
        return std::nullopt;

    // Started empty so that the key in the user name does not travel in the address.
    QUrl endpoint;
    endpoint.setScheme(url.scheme().toLower());
    endpoint.setHost(url.host());
    // port() is -1 when none was given, which setPort() takes as unset.
    endpoint.setPort(url.port());
    endpoint.setPath(parts.captured(1) + "/api/" + parts.captured(2) + "/reports");
    return ReportDsn{url.userName(), endpoint};
}

} // namespace platform
