#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>

namespace tallomar {

// A pairing that waits for the user's approval in the browser, kept in user defaults so a
// quit does not lose it. Stored as JSON: "id", "url" and "expiresAt" (seconds since
// 2001-01-01 UTC).
struct PendingPairing {
    QString id;
    QUrl url;
    QDateTime expiresAt;

    bool operator==(const PendingPairing&) const = default;

    QByteArray encoded() const;
    // None for data that is not such an object or lacks a field.
    static std::optional<PendingPairing> decoded(const QByteArray& data);
};

} // namespace tallomar
