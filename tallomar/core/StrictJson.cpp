/*
 * Turns JSON values into typed ones and back, refusing a value of the wrong type rather than
 * converting it. field() looks a key up and folds null into absence, the Codec reads check the
 * type and throw without a key, and the date readers build on required<double>(), which adds the
 * key. parse() reports bad text as DecodeError too, so callers have one exception type to handle.
 */
#include "tallomar/core/StrictJson.h"

#include "platform/ReferenceDate.h"

#include <cmath>
#include <limits>

namespace tallomar::strict {
namespace {

[[noreturn]] void wrongType(const char* expected, const Json& value)
{
    throw DecodeError({}, std::string("expected ") + expected + ", got " + value.type_name());
}

} // namespace

QString Codec<QString>::read(const Json& value)
{
    if (!value.is_string())
        wrongType("a string", value);
    return QString::fromStdString(value.get_ref<const std::string&>());
}

Json Codec<QString>::write(const QString& value) { return value.toStdString(); }

bool Codec<bool>::read(const Json& value)
{
    if (!value.is_boolean())
        wrongType("a boolean", value);
    return value.get<bool>();
}

Json Codec<bool>::write(bool value) { return value; }

qint64 Codec<qint64>::read(const Json& value)
{
    // Has to come before the signed case: is_number_integer() is true for unsigned values as well,
    // and 2^63 read there as signed would turn negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw DecodeError({}, "integer out of range");
        return qint64(number);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 30.0 passes and 30.5 does not. NaN differs from itself and is refused here; infinity
        // equals its own truncation and is caught by the range check below.
        if (std::trunc(number) != number)
            wrongType("an integer", value);
        // -2^63 is exact as a double; 2^63 is the first value that no longer fits.
        if (number < -0x1p63 || number >= 0x1p63)
            throw DecodeError({}, "integer out of range");
        return qint64(number);
    }
    if (!value.is_number_integer())
        wrongType("an integer", value);
    return value.get<std::int64_t>();
}

Json Codec<qint64>::write(qint64 value) { return std::int64_t(value); }

double Codec<double>::read(const Json& value)
{
    if (!value.is_number())
        wrongType("a number", value);
    return value.get<double>();
}

Json Codec<double>::write(double value) { return value; }

QUrl Codec<QUrl>::read(const Json& value)
{
    if (!value.is_string())
        wrongType("a URL string", value);
    const QString text = QString::fromStdString(value.get_ref<const std::string&>());
    // Strict mode still accepts relative references, so "abc" reads as a URL; no scheme is
    // demanded here.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        throw DecodeError({}, "not a URL");
    return url;
}

Json Codec<QUrl>::write(const QUrl& value) { return value.toString(QUrl::FullyEncoded).toStdString(); }

Json parse(const QByteArray& text)
{
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value.
    Json value = Json::parse(text.begin(), text.end(), nullptr, false);
    if (value.is_discarded())
        throw DecodeError({}, "not JSON");
    return value;
}

const Json* field(const Json& object, std::string_view key)
{
    if (!object.is_object())
        throw DecodeError({}, std::string("expected an object, got ") + object.type_name());
    const auto found = object.find(std::string(key));
    if (found == object.end() || found->is_null())
        return nullptr;
    // Points into `object`, so it must not outlive it or be kept across changes to it.
    return &*found;
}

QDateTime requiredReferenceDate(const Json& object, std::string_view key)
{
    // A missing key or a wrong type has already thrown here; an empty date means only that the
    // number is out of range.
    const auto date = platform::dateFromReferenceSeconds(required<double>(object, key));
    if (!date)
        throw DecodeError(std::string(key), "date out of range");
    return *date;
}

std::optional<QDateTime> optionalReferenceDate(const Json& object, std::string_view key)
{
    // Only absence or null gives no value. A date that is present but wrong still throws.
    if (!field(object, key))
        return std::nullopt;
    return requiredReferenceDate(object, key);
}

} // namespace tallomar::strict
