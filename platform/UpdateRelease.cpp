#include "platform/UpdateRelease.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace platform {

namespace {

using nlohmann::json;

constexpr qsizetype signatureBytes = 64;

const json& member(const json& object, const char* key, bool (json::*isType)() const noexcept)
{
    const auto found = object.find(key);
    if (found == object.end() || !((*found).*isType)())
        throw std::invalid_argument(std::string("\"") + key + "\" is missing or of the wrong type");
    return *found;
}

QString text(const json& object, const char* key)
{
    return QString::fromStdString(member(object, key, &json::is_string).get<std::string>());
}

} // namespace

std::optional<QVersionNumber> UpdateRelease::parseVersion(const QString& text)
{
    static const QRegularExpression dotted("^[0-9]+(\\.[0-9]+)*$");
    if (!dotted.match(text).hasMatch())
        return std::nullopt;
    return QVersionNumber::fromString(text).normalized();
}

bool UpdateRelease::isNewer(const QString& candidate, const QString& current)
{
    const auto a = parseVersion(candidate);
    const auto b = parseVersion(current);
    return a && b && QVersionNumber::compare(*a, *b) > 0;
}

std::optional<UpdateRelease> UpdateRelease::fromFeed(const QByteArray& document, QString* error)
{
    const json root = json::parse(document.constData(), document.constData() + document.size(), nullptr, false);
    try {
        if (!root.is_object())
            throw std::invalid_argument("the feed is not a JSON object");
        UpdateRelease release;
        release.version = text(root, "version");
        if (!parseVersion(release.version))
            throw std::invalid_argument("\"version\" is not a dotted version");
        release.url = QUrl(text(root, "url"), QUrl::StrictMode);
        if (!release.url.isValid() || release.url.isRelative())
            throw std::invalid_argument("\"url\" is not an absolute URL");
        const json& size = member(root, "size", &json::is_number_integer);
        release.size = size.is_number_unsigned() && size.get<std::uint64_t>() > std::uint64_t(INT64_MAX)
            ? 0 : size.get<qint64>();
        if (release.size <= 0)
            throw std::invalid_argument("\"size\" is not a positive whole number");
        const auto signature = QByteArray::fromBase64Encoding(text(root, "signature").toLatin1(),
                                                              QByteArray::AbortOnBase64DecodingErrors);
        if (!signature || signature.decoded.size() != signatureBytes)
            throw std::invalid_argument("\"signature\" is not a base64 Ed25519 signature");
        release.signature = signature.decoded;
        release.notes = text(root, "notes");
        return release;
    } catch (const std::exception& failure) {
        if (error)
            *error = QString::fromUtf8(failure.what());
        return std::nullopt;
    }
}

QByteArray UpdateRelease::toFeed() const
{
    const json document{
        {"version", version.toStdString()},
        {"url", url.toString(QUrl::FullyEncoded).toStdString()},
        {"size", size},
        {"signature", signature.toBase64().toStdString()},
        {"notes", notes.toStdString()},
    };
    return QByteArray::fromStdString(document.dump(2)) + '\n';
}

} // namespace platform
