#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

namespace tallomar {

// Joins paths onto a base that carries a path of its own: "https://host/v1" + "me" gives
// "https://host/v1/me" (QUrl::resolved would give "https://host/me"), with exactly one "/"
// at the joint. The base's query and fragment are not kept.
class UrlPath {
public:
    using QueryItems = QList<QPair<QString, QString>>;

    // `path` is the program's own text ("session/start", "me/earnings/daily?days=7"): "/" stays
    // a separator, a "?" starts the query, other characters a path cannot hold are encoded.
    static QUrl appending(const QUrl& base, const QString& path);
    // As above with the query given as items, which replace any query in `path`. Keys and
    // values are encoded so that "+", "&", "=" and "#" survive, while "/" and ":" stay as they are.
    static QUrl appending(const QUrl& base, const QString& path, const QueryItems& query);
    // One segment of outside text (a pairing id), percent-encoded whole, "/" included.
    // None for an empty, "." or ".." segment.
    static std::optional<QUrl> appendingSegment(const QUrl& base, const QString& segment);

private:
    static QUrl joined(const QUrl& base, const QByteArray& encodedPath);
};

} // namespace tallomar
