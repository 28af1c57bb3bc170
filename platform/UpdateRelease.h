#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>
#include <optional>

namespace platform {

// One release as the update feed describes it: a JSON object
//   {"version": "1.2.0", "url": "https://…/app-1.2.0.tar", "size": 123456,
//    "signature": "<base64 Ed25519 signature of the archive>", "notes": "plain text"}
// Every field is required and of its type; "notes" may be empty. Unknown keys are ignored.
struct UpdateRelease {
    QString version;
    QUrl url;
    qint64 size = 0;
    QByteArray signature; // raw, 64 bytes
    QString notes;

    // No value, and `error` set, when the document is not such an object.
    static std::optional<UpdateRelease> fromFeed(const QByteArray& document, QString* error = nullptr);
    QByteArray toFeed() const;

    // Dotted numbers only ("1.2.0"); trailing zeros do not count, so "1.2" equals "1.2.0".
    static std::optional<QVersionNumber> parseVersion(const QString& text);
    // False when either is not a version.
    static bool isNewer(const QString& candidate, const QString& current);
};

} // namespace platform
