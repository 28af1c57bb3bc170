#pragma once

#include <QNetworkReply>
#include <QString>

namespace tallomar {

// A request that got no reply.
struct HttpError {
    enum class Kind { cannotConnect, connectionLost, timedOut, secureConnectionFailed, other };

    Kind kind = Kind::other;
    QString description{}; // for the user, in Spanish

    static HttpError from(QNetworkReply::NetworkError error);
    static QString describe(Kind kind);
};

} // namespace tallomar
