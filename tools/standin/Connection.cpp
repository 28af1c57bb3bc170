/*
 * Collects the bytes of one socket in buffer_, parses them from the start on each arrival, and
 * hands a Request to the callback once the head and the whole body are there. The holder of the
 * Connection then calls reply() or drop(), at once or later. taken_ stops further reading and
 * answered_ makes a second answer do nothing; both ways of ending set the two flags.
 */
#include "tools/standin/Connection.h"

#include <optional>

namespace standin {

namespace {

struct Head {
    Request request;
    qsizetype contentLength = 0;
};

std::optional<Head> parseHead(const QByteArray& head, QString& problem)
{
    QList<QByteArray> lines = head.split('\n');
    for (auto& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    const QList<QByteArray> requestLine = lines.value(0).split(' ');
    // "GET /v1/x?a=1 HTTP/1.1" gives the three parts. A doubled space or a target with a scheme
    // and host fails here.
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1.") || !requestLine[1].startsWith('/')) {
        problem = "malformed request line";
        return std::nullopt;
    }
    Head parsed;
    parsed.request.method = requestLine[0];
    const QByteArray target = requestLine[1];
    const qsizetype mark = target.indexOf('?');
    parsed.request.path = QString::fromLatin1(mark < 0 ? target : target.left(mark));
    if (mark >= 0)
        parsed.request.query = QString::fromLatin1(target.mid(mark + 1));

    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        const qsizetype colon = lines[i].indexOf(':');
        // Refuses a line without a colon (-1) and one with an empty name (0).
        if (colon <= 0) {
            problem = "malformed header";
            return std::nullopt;
        }
        parsed.request.headers.append({lines[i].left(colon), lines[i].mid(colon + 1).trimmed()});
    }
    // parse() knows the end of a body only by its length, which a chunked body doesn't announce.
    // It also picks 501 by the first word of this text, so keep "chunked" there.
    if (parsed.request.hasHeader("Transfer-Encoding")) {
        problem = "chunked bodies are not supported";
        return std::nullopt;
    }
    if (parsed.request.hasHeader("Content-Length")) {
        bool ok = false;
        parsed.contentLength = parsed.request.header("Content-Length").toLongLong(&ok);
        if (!ok || parsed.contentLength < 0) {
            problem = "bad Content-Length";
            return std::nullopt;
        }
    }
    return parsed;
}

} // namespace

Connection::Connection(QTcpSocket* socket, RequestReady onRequest, QObject* parent)
    : QObject(parent), socket_(socket), onRequest_(std::move(onRequest))
{
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &Connection::readAvailable);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    // Bytes that came before the connect above raise no new signal, so read them now. The callback
    // can therefore run inside this constructor.
    readAvailable();
}

void Connection::readAvailable()
{
    if (!socket_ || taken_)
        return;
    buffer_ += socket_->readAll();
    parse();
}

bool Connection::parse()
{
    const qsizetype headEnd = buffer_.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (buffer_.size() > maxHeaderBytes)
            reply(Response::error(431, "request head too large", "bad_request"));
        return false;
    }
    QString problem;
    std::optional<Head> head = parseHead(buffer_.left(headEnd), problem);
    if (!head) {
        reply(Response::error(problem.startsWith("chunked") ? 501 : 400, problem, "bad_request"));
        return false;
    }
    if (head->contentLength > maxBodyBytes) {
        reply(Response::error(413, "body too large", "bad_request"));
        return false;
    }
    // Skips the four bytes of the blank line: with headEnd 100 and a length of 20, the request is
    // complete at 124 bytes.
    const qsizetype bodyStart = headEnd + 4;
    if (buffer_.size() - bodyStart < head->contentLength)
        return false;
    head->request.body = buffer_.mid(bodyStart, head->contentLength);
    // Set before the callback, so that bytes arriving while the reply is held are not parsed as
    // another request.
    taken_ = true;
    buffer_.clear();
    onRequest_(*this, std::move(head->request));
    return true;
}

void Connection::reply(const Response& response)
{
    if (!socket_ || answered_)
        return;
    answered_ = true;
    taken_ = true;
    socket_->write(response.serialized());
    // Closes only after the pending bytes are written; the disconnected signal then deletes this
    // object.
    socket_->disconnectFromHost();
}

void Connection::drop()
{
    if (!socket_ || answered_)
        return;
    answered_ = true;
    taken_ = true;
    socket_->abort();
    deleteLater();
}

} // namespace standin
