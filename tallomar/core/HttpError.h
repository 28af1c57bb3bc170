#pragma once

#include <QNetworkReply>
#include <QString>
#include <stdexcept>

namespace tallomar {

// A request that got no reply. Also thrown as is by callers that report failures by throwing.
class HttpError : public std::runtime_error {
public:
    // invalidRequest: refused before sending (a header that would break its line).
    enum class Kind { cannotConnect, connectionLost, timedOut, secureConnectionFailed, invalidRequest, other };

    explicit HttpError(Kind kind);
    static HttpError from(QNetworkReply::NetworkError error);

    Kind kind() const { return kind_; }
    // For the user, in Spanish; also what().
    QString description() const { return QString::fromUtf8(what()); }

private:
    static QString describe(Kind kind);

    Kind kind_;
};

} // namespace tallomar
