/*
 * Percent-encodes the caller's text first, then glues it to the base's own encoded path. The
 * public functions all end in joined, which takes text that is already encoded and does not encode
 * it again.
 */
#include "tallomar/core/UrlPath.h"

namespace tallomar {

namespace {

// Besides the unreserved characters, what each part may hold unencoded.
constexpr const char* pathKeeps = "/!$&'()*+,;=:@";
constexpr const char* queryKeeps = "/:@!$'()*,;";

} // namespace

QUrl UrlPath::appending(const QUrl& base, const QString& path)
{
    const qsizetype mark = path.indexOf('?');
    // Without a "?" mark is -1, and left(-1) returns the whole string.
    QUrl url = joined(base, QUrl::toPercentEncoding(path.left(mark), pathKeeps));
    if (mark >= 0)
        url.setQuery(path.mid(mark + 1), QUrl::TolerantMode);
    return url;
}

QUrl UrlPath::appending(const QUrl& base, const QString& path, const QueryItems& query)
{
    QUrl url = appending(base, path.left(path.indexOf('?')));
    QByteArrayList pairs;
    for (const auto& [key, value] : query)
        pairs << QUrl::toPercentEncoding(key, queryKeeps) + '=' + QUrl::toPercentEncoding(value, queryKeeps);
    if (!pairs.isEmpty())
        url.setQuery(QString::fromLatin1(pairs.join('&')), QUrl::StrictMode);
    return url;
}

std::optional<QUrl> UrlPath::appendingSegment(const QUrl& base, const QString& segment)
{
    // Dots are unreserved, so encoding would leave "." and ".." to act as path steps.
    if (segment.isEmpty() || segment == "." || segment == "..")
        return std::nullopt;
    return joined(base, QUrl::toPercentEncoding(segment));
}

QUrl UrlPath::joined(const QUrl& base, const QByteArray& encodedPath)
{
    QByteArray head = base.path(QUrl::FullyEncoded).toLatin1();
    while (head.endsWith('/'))
        head.chop(1);
    qsizetype start = 0;
    while (start < encodedPath.size() && encodedPath[start] == '/')
        ++start;
    QUrl url = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    // StrictMode keeps "%2F" as it is. A base path "/v1/" and "/me" give "/v1" + "/" + "me".
    url.setPath(QString::fromLatin1(head + '/' + encodedPath.mid(start)), QUrl::StrictMode);
    return url;
}

} // namespace tallomar
