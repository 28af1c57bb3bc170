/*
 * Takes connections on a loopback port, gathers the bytes of each until a whole request is there,
 * then records it, answers with a fixed JSON body and closes. All of this happens in slots, so
 * requests get in only while an event loop runs, as it does inside waitForRequests(). A connection
 * serves one request.
 */
#include "support/LoopbackReceiver.h"

#include <QTcpSocket>
#include <QTest>

namespace support {

LoopbackReceiver::LoopbackReceiver()
{
    // Port 0 lets the system pick a free one, which url() reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                buffers_.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

QUrl LoopbackReceiver::url(const QString& path) const
{
    return QUrl(QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
}

bool LoopbackReceiver::waitForRequests(std::size_t count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return requests.size() >= count; }, timeoutMs);
}

void LoopbackReceiver::read(QTcpSocket* socket)
{
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    // A request may come in pieces: until it is whole, its bytes stay in the buffer and the next
    // call parses from the start again.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    // Without the header the body counts as empty. With headerEnd at 40 and a length of 10, the
    // body starts at 44 and 54 bytes are needed.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();
    requests.push_back(std::move(request));
    socket->write(QByteArray("HTTP/1.1 ") + QByteArray::number(status)
                  + " Answer\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
    socket->disconnectFromHost();
}

} // namespace support
