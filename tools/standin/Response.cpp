/*
 * Builds replies and turns them into HTTP/1.1 bytes. error() fills a JSON object and passes it to
 * json(), and serialized() writes the result, working out the length itself.
 */
#include "tools/standin/Response.h"

namespace standin {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    // Lets a reply carry a status not listed here and still have a valid status line.
    default: return "Status";
    }
}

// HTTP allows no body with 1xx, 204 and 304. For these serialized() leaves out both the length and
// the body, even when body is set.
bool mayCarryBody(int status)
{
    return status >= 200 && status != 204 && status != 304;
}

} // namespace

Response Response::json(int status, const nlohmann::json& body)
{
    return {status, QByteArray::fromStdString(body.dump()), {{"Content-Type", "application/json"}}};
}

Response Response::error(int status, const QString& message, const QString& code, const nlohmann::json& extra)
{
    // Copied first, so the message and a given code win over the same keys in extra. It must be an
    // object, since setting a key on an array or a number throws.
    nlohmann::json body = extra;
    body["error"] = message.toStdString();
    if (!code.isEmpty())
        body["code"] = code.toStdString();
    return json(status, body);
}

QByteArray Response::serialized() const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    // Written as given, ahead of the length and "Connection: close", so callers needn't supply
    // those two.
    for (const auto& [name, value] : headers)
        out += name + ": " + value + "\r\n";
    if (mayCarryBody(status))
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (mayCarryBody(status))
        out += body;
    return out;
}

} // namespace standin
