#include "tallomar/core/UpdateFeed.h"

#include "platform/SecureEndpoint.h"

#include <QUrl>

namespace tallomar {

std::optional<QString> UpdateFeed::override(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // QUrl folds the scheme to lower case, so the text itself is looked at.
    if (!text->startsWith("https:") && !text->startsWith("http:"))
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!platform::isSecureEndpoint(url))
        return std::nullopt;
    return text;
}

} // namespace tallomar
