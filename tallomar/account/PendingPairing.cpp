/*
 * Turns a pairing into JSON bytes and back. Both directions must use the same three keys: renaming
 * one on one side alone would make stored pairings decode as none.
 */
#include "tallomar/account/PendingPairing.h"

#include "platform/ReferenceDate.h"
#include "tallomar/core/StrictJson.h"

namespace tallomar {

QByteArray PendingPairing::encoded() const
{
    strict::Json object = strict::Json::object();
    strict::put(object, "id", id);
    strict::put(object, "url", url);
    // Written as a number: an expiry at 2001-01-01 00:01 UTC is stored as 60.
    strict::put(object, "expiresAt", platform::secondsSinceReferenceDate(expiresAt));
    return QByteArray::fromStdString(object.dump());
}

std::optional<PendingPairing> PendingPairing::decoded(const QByteArray& data)
{
    try {
        const strict::Json object = strict::parse(data);
        return PendingPairing{
            .id = strict::required<QString>(object, "id"),
            .url = strict::required<QUrl>(object, "url"),
            .expiresAt = strict::requiredReferenceDate(object, "expiresAt"),
        };
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

} // namespace tallomar
