/*
 * Looks up headers by a linear search that ignores case, and takes the bearer token from one of
 * them.
 */
#include "tools/standin/Request.h"

namespace standin {

QByteArray Request::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells an absent header from one with an empty value, which header() cannot.
bool Request::hasHeader(QByteArrayView name) const
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString Request::bearerToken() const
{
    const QByteArray value = header("Authorization");
    // Matched with its case and its space: "bearer abc" gives no token.
    static constexpr QByteArrayView prefix = "Bearer ";
    if (!value.startsWith(prefix))
        return {};
    return QString::fromUtf8(value.mid(prefix.size()));
}

} // namespace standin
