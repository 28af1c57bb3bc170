#pragma once

#include "tools/standin/Request.h"
#include "tools/standin/Response.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <functional>

namespace standin {

// One client connection: reads one HTTP/1.1 request, passes it on, writes one reply and
// closes. Deletes itself once the socket is gone.
class Connection : public QObject {
public:
    using RequestReady = std::function<void(Connection&, Request)>;

    Connection(QTcpSocket* socket, RequestReady onRequest, QObject* parent);

    void reply(const Response& response);
    void drop();

    static constexpr qsizetype maxHeaderBytes = 64 * 1024;
    static constexpr qsizetype maxBodyBytes = 8 * 1024 * 1024;

private:
    void readAvailable();
    // False while more bytes are needed; answers malformed requests itself.
    bool parse();

    QPointer<QTcpSocket> socket_;
    RequestReady onRequest_;
    QByteArray buffer_;
    bool taken_ = false;
    bool answered_ = false;
};

} // namespace standin
