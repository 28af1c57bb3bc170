/*
 * Serves the browser side of pairing and sign-in as HTML, with all state kept in the
 * AccountBackend it refers to. A GET of the pairing page shows a form that posts back to the same
 * path, and the POST approves the pairing. Sign-in exchanges a code for a redirect to a local
 * path. The handlers build their HTML through page() and paragraph().
 */
#include "tools/standin/DashboardPages.h"

#include "tools/standin/AccountBackend.h"
#include "tools/standin/Server.h"

#include <QUrl>

namespace standin {
namespace {

// Every text from the request or the server's state goes through toHtmlEscaped().
Response page(int status, const QString& title, const QString& body)
{
    // The title is escaped here but the body goes in as it is, so callers must pass finished HTML.
    // Both go through one arg() call, so a "%1" inside the body is not replaced by a later pass.
    const QString html = QStringLiteral("<!doctype html>\n<html lang=\"es\"><head><meta charset=\"utf-8\">"
                                        "<title>%1</title></head>\n<body>\n<h1>%1</h1>\n%2\n</body></html>\n")
                             .arg(title.toHtmlEscaped(), body);
    return Response{status, html.toUtf8(), {{"Content-Type", "text/html; charset=utf-8"}}};
}

QString paragraph(const QString& text)
{
    return QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString pairingId(const Request& request)
{
    // Full decoding turns "p=a%2Fb" into "a/b", the plain id the account backend is asked for.
    return request.queryItems().queryItemValue(QStringLiteral("p"), QUrl::FullyDecoded);
}

Response unknownPairing()
{
    return page(404, QStringLiteral("Vinculación no encontrada"),
                paragraph(QStringLiteral("Este enlace no corresponde a ninguna vinculación.")));
}

// Only a path of this same site: "//host" or "/\\host" would send the browser elsewhere.
bool isLocalPath(const QString& target)
{
    // Control characters are refused because browsers drop tabs and line breaks from a URL: "/",
    // tab, "/host" would become "//host". An empty target fails the first test.
    return target.startsWith(u'/') && !target.startsWith(QLatin1String("//")) && !target.contains(u'\\')
        && std::none_of(target.begin(), target.end(), [](QChar c) { return c.unicode() < 0x20; });
}

} // namespace

void DashboardPages::registerRoutes(Server& server)
{
    server.route("GET", "conectar", [this](const Request& r) { return pairingPage(r); });
    server.route("POST", "conectar", [this](const Request& r) { return approve(r); });
    server.route("GET", "entrar", [this](const Request& r) { return signIn(r); });
}

Response DashboardPages::pairingPage(const Request& request) const
{
    const QString id = pairingId(request);
    const QString status = accounts_.pairingStatus(id);
    if (status.isEmpty())
        return unknownPairing();
    const QString idLine = paragraph(QStringLiteral("Vinculación ") + id);
    if (status != QLatin1String("pending"))
        return page(200, QStringLiteral("Conectar esta Mac"), idLine + paragraph(QStringLiteral("Estado: ") + status));
    // A relative address keeps the form working under whatever base path the server has. Encoding
    // the id keeps a "&" or "#" in it from ending the value.
    const QString action = QStringLiteral("conectar?p=") + QString::fromLatin1(QUrl::toPercentEncoding(id));
    const QString form = QStringLiteral("<form method=\"post\" action=\"%1\"><button type=\"submit\">"
                                        "Aprobar esta Mac</button></form>")
                             .arg(action.toHtmlEscaped());
    return page(200, QStringLiteral("Conectar esta Mac"),
                idLine + paragraph(QStringLiteral("Una Mac pide conectarse a tu cuenta.")) + form);
}

Response DashboardPages::approve(const Request& request)
{
    const QString id = pairingId(request);
    // Read before the approval, so the 409 page can show the state the pairing was in when it was
    // refused.
    const QString status = accounts_.pairingStatus(id);
    if (status.isEmpty())
        return unknownPairing();
    if (!accounts_.approvePairing(id))
        return page(409, QStringLiteral("No se pudo aprobar"), paragraph(QStringLiteral("Estado: ") + status));
    return page(200, QStringLiteral("Mac conectada"),
                paragraph(QStringLiteral("Listo: vuelve a la aplicación, que se conectará en unos segundos.")));
}

Response DashboardPages::signIn(const Request& request)
{
    const QUrlQuery query = request.queryItems();
    const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    const QString target = query.queryItemValue(QStringLiteral("a"), QUrl::FullyDecoded);
    // Checked before the code is redeemed, so a bad target doesn't use up the code.
    if (!isLocalPath(target))
        return page(400, QStringLiteral("Destino no válido"), paragraph(QStringLiteral("Destino: ") + target));
    if (!accounts_.redeemHandoffCode(code))
        return page(403, QStringLiteral("Código no válido"),
                    paragraph(QStringLiteral("El código de acceso no existe o ya se usó.")));
    // The pages live beside "entrar", under the same base.
    QString base = request.path;
    // "/v1/entrar" becomes "/v1/"; with the target "/panel", less its leading slash, the redirect
    // goes to "/v1/panel".
    base.chop(QStringLiteral("entrar").size());
    QUrl location;
    location.setPath(base + target.mid(1));
    return Response{303, {}, {{"Location", location.toEncoded()}}};
}

} // namespace standin
