#pragma once

#include "tools/standin/Backend.h"
#include "tools/standin/Request.h"
#include "tools/standin/Response.h"
#include "tools/standin/Script.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

namespace standin {

class Connection;

// The stand-in server: real HTTP/1.1 on loopback, one request per connection, on the thread
// that owns it (a test's own event loop works). Endpoints are paths below the base path
// ("session/start" answers "/v1/session/start"). Every request is recorded as it arrives.
//
// Routes come from backends (see Backend.h) or from route(). Scripts (Script.h) override or
// wrap a route per endpoint: a canned status and raw body, headers, a delay, a hold until
// release(), a dropped connection. Anything unrouted answers 404 with an error body.
class Server : public QObject {
public:
    using Handler = std::function<Response(const Request&)>;

    explicit Server(QString basePath = "/v1", QObject* parent = nullptr);
    ~Server() override;

    // Port 0 picks a free port.
    bool listen(const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    // "http://127.0.0.1:<port>/v1"
    QUrl baseUrl() const;
    // "http://127.0.0.1:<port>", the origin alone.
    QUrl origin() const;

    // `endpoint` is exact, except that a segment "*" matches any one segment, handed to the
    // handler decoded in Request::params.
    void route(const QByteArray& method, const QString& endpoint, Handler handler);

    template <typename B, typename... Args> B& add(Args&&... args)
    {
        auto backend = std::make_unique<B>(std::forward<Args>(args)...);
        B& added = *backend;
        backends_.push_back(std::move(backend));
        added.registerRoutes(*this);
        return added;
    }

    // Keyed by the endpoint exactly as requested, percent-encoding kept.
    void script(const QString& endpoint, Script script);
    void clearScript(const QString& endpoint);
    void clearScripts();

    // Replies held by a script; an empty endpoint counts or releases all of them.
    int heldCount(const QString& endpoint = {}) const;
    int release(const QString& endpoint = {});

    const QList<Request>& requests() const { return requests_; }
    QList<Request> requestsTo(const QString& endpoint) const;
    void clearRequests() { requests_.clear(); }

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Handler handler;
    };
    struct HeldReply {
        QString endpoint;
        QPointer<Connection> connection;
        Response response;
    };

    void accept();
    void handle(Connection& connection, Request request);
    Response dispatch(Request& request) const;
    static bool matches(const Route& route, const QStringList& segments, QStringList& params);

    QString basePath_;
    QTcpServer listener_;
    std::vector<Route> routes_;
    std::vector<std::unique_ptr<Backend>> backends_;
    QHash<QString, Script> scripts_;
    std::vector<HeldReply> held_;
    QList<Request> requests_;
};

} // namespace standin
