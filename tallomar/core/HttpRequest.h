#pragma once

#include "tallomar/core/CallKind.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

namespace tallomar {

// Everything one call needs; toNetworkRequest() is the one place the wire request is built.
struct HttpRequest {
    CallKind kind = CallKind::account;
    QByteArray method = "GET";
    QUrl url{};
    // Sent as JSON; only a request with a body carries "Content-Type: application/json".
    std::optional<QByteArray> body{};
    // "Authorization: Bearer <token>" when not empty.
    QString bearerToken{};
    // Set after Authorization, in this order (e.g. "X-App-Version").
    QList<QPair<QByteArray, QByteArray>> headers{};
    // A reply whose body grows past this is cut off and counts as no reply (downloads from
    // addresses a server named).
    std::optional<qint64> maxBodyBytes{};

    // The kind's time-out unless `timeout` is given (tests inject short ones). Redirects are
    // left to the client's same-origin check.
    // False when a header name or value could end its line early (CR, LF, NUL, or a ":" in a name).
    bool hasSafeHeaders() const;

    QNetworkRequest toNetworkRequest(std::optional<std::chrono::milliseconds> timeout = std::nullopt) const;
};

} // namespace tallomar
