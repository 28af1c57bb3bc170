#pragma once

#include <QByteArray>
#include <QHash>
#include <QTcpServer>
#include <QUrl>
#include <vector>

#include <nlohmann/json.hpp>

namespace support {

// A bare HTTP/1.1 endpoint on 127.0.0.1 that records every request and answers `status`.
class LoopbackReceiver {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        nlohmann::json json() const { return nlohmann::json::parse(body.toStdString()); }
    };

    LoopbackReceiver();
    QUrl url(const QString& path = "/") const;
    int port() const { return server_.serverPort(); }
    // Runs the event loop until `count` requests have arrived, for at most `timeoutMs`.
    bool waitForRequests(std::size_t count, int timeoutMs = 5000);

    int status = 200;
    std::vector<Request> requests;

private:
    void read(QTcpSocket* socket);

    QHash<QTcpSocket*, QByteArray> buffers_; // outlives the sockets, which go with the server
    QTcpServer server_;
};

} // namespace support
