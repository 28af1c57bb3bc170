/*
 * Accepts connections, matches each request to a script and a route, and answers through the
 * Connection that delivered it. handle() is the centre: it finds the endpoint, takes the script,
 * gets a response from the script or from dispatch(), records the request, then replies, drops,
 * holds or delays. Held replies wait in held_ until release(). Everything runs on the event loop
 * of one thread, so there are no locks.
 */
#include "tools/standin/Server.h"

#include "tools/standin/Connection.h"

#include <QTimer>

namespace standin {

Server::Server(QString basePath, QObject* parent) : QObject(parent), basePath_(std::move(basePath))
{
    // "/v1/" and "/v1" end up the same, and "/" becomes empty. handle() adds the one slash it
    // needs.
    while (basePath_.endsWith('/'))
        basePath_.chop(1);
    connect(&listener_, &QTcpServer::newConnection, this, &Server::accept);
}

Server::~Server()
{
    listener_.close();
    // Handlers capture their backends; nothing may answer once those are gone.
    routes_.clear();
}

bool Server::listen(const QHostAddress& address, quint16 port)
{
    return listener_.listen(address, port);
}

quint16 Server::port() const
{
    return listener_.serverPort();
}

QUrl Server::origin() const
{
    QUrl url;
    url.setScheme("http");
    url.setHost(listener_.serverAddress().toString());
    url.setPort(port());
    return url;
}

QUrl Server::baseUrl() const
{
    QUrl url = origin();
    url.setPath(basePath_);
    return url;
}

void Server::route(const QByteArray& method, const QString& endpoint, Handler handler)
{
    // Order matters: dispatch() takes the first route that fits, so add an exact endpoint before a
    // "*" that would also match it.
    routes_.push_back({method, endpoint.split('/'), std::move(handler)});
}

void Server::script(const QString& endpoint, Script script)
{
    scripts_.insert(endpoint, std::move(script));
}

void Server::clearScript(const QString& endpoint)
{
    scripts_.remove(endpoint);
}

void Server::clearScripts()
{
    scripts_.clear();
}

int Server::heldCount(const QString& endpoint) const
{
    return int(std::count_if(held_.begin(), held_.end(), [&](const HeldReply& held) {
        return endpoint.isEmpty() || held.endpoint == endpoint;
    }));
}

int Server::release(const QString& endpoint)
{
    // Moves the chosen replies out of held_ before answering, so held_ is already up to date while
    // the replies are sent.
    std::vector<HeldReply> released;
    std::erase_if(held_, [&](HeldReply& held) {
        if (!endpoint.isEmpty() && held.endpoint != endpoint)
            return false;
        released.push_back(std::move(held));
        return true;
    });
    for (auto& held : released) {
        // Null when the client has gone in the meantime. Such a reply is still counted in the
        // result.
        if (held.connection)
            held.connection->reply(held.response);
    }
    return int(released.size());
}

QList<Request> Server::requestsTo(const QString& endpoint) const
{
    QList<Request> found;
    for (const auto& request : requests_) {
        if (request.endpoint == endpoint)
            found.append(request);
    }
    return found;
}

void Server::accept()
{
    while (QTcpSocket* socket = listener_.nextPendingConnection())
        new Connection(socket, [this](Connection& connection, Request request) { handle(connection, std::move(request)); }, this);
}

void Server::handle(Connection& connection, Request request)
{
    // The slash is part of the prefix, so with base "/v1" the path "/v10/x" is outside. Its
    // endpoint stays empty and dispatch() answers 404.
    const QString prefix = basePath_ + '/';
    if (request.path.startsWith(prefix))
        request.endpoint = request.path.mid(prefix.size());

    std::optional<Script> script;
    if (auto found = scripts_.find(request.endpoint); found != scripts_.end()) {
        // Copied because the entry may be erased next. With times 2 the first request leaves 1 and
        // the second removes the script; with times 0 it is not counted down.
        script = *found;
        if (found->times > 0 && --found->times == 0)
            scripts_.erase(found);
    }

    Response response;
    // A plain drop skips the route, so no backend state changes. A hold or a delay runs the route
    // now and puts off only the reply.
    if (script && (script->status || script->body))
        response = {script->status.value_or(200), script->body.value_or(QByteArray()), {}};
    else if (!script || !script->drop)
        response = dispatch(request);
    // Recorded after dispatch(), so the stored copy has its params.
    requests_.append(request);

    if (!script) {
        connection.reply(response);
        return;
    }
    if (script->drop) {
        connection.drop();
        return;
    }
    response.headers += script->headers;
    if (script->hold) {
        held_.push_back({request.endpoint, &connection, std::move(response)});
    } else if (script->delay.count() > 0) {
        // The connection is the timer's context: if it is deleted first, the call is cancelled and
        // the captured reference is never used.
        QTimer::singleShot(script->delay, &connection, [&connection, response] { connection.reply(response); });
    } else {
        connection.reply(response);
    }
}

Response Server::dispatch(Request& request) const
{
    if (request.endpoint.isEmpty())
        return Response::error(404, "not found", "not_found");
    const QStringList segments = request.endpoint.split('/');
    bool pathKnown = false;
    for (const auto& route : routes_) {
        QStringList params;
        if (!matches(route, segments, params))
            continue;
        // Remembers that the path fits some route, so a wrong method gets 405 instead of 404.
        pathKnown = true;
        if (route.method != request.method)
            continue;
        request.params = params;
        return route.handler(request);
    }
    if (pathKnown)
        return Response::error(405, "method not allowed", "method_not_allowed");
    return Response::error(404, "not found", "not_found");
}

// Compares segment by segment and decodes only after the split, so "a%2Fb" stays one segment and
// reaches the handler as "a/b". Fixed segments are compared as sent. On false, params may be
// partly filled; the caller uses a fresh list for each route.
bool Server::matches(const Route& route, const QStringList& segments, QStringList& params)
{
    if (route.segments.size() != segments.size())
        return false;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        if (route.segments[i] == "*") {
            if (segments[i].isEmpty())
                return false;
            params.append(QUrl::fromPercentEncoding(segments[i].toLatin1()));
        } else if (route.segments[i] != segments[i]) {
            return false;
        }
    }
    return true;
}

} // namespace standin
