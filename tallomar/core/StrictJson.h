#pragma once

#include "tallomar/core/DecodeError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Strict reading of records from JSON: a required field must be present, non-null and of its
// type; an optional null reads as absent; a wrong type fails the whole record; keys a record
// does not name are ignored. Writing leaves an absent optional out rather than writing null.
namespace tallomar::strict {

using Json = nlohmann::json;

// How one JSON value reads as T and is written from it. A failed read throws DecodeError
// with an empty key; required() and optional() put the field's name on it.
//   QString         a string
//   bool            true or false only; a number is not a boolean
//   qint64          an integer that fits in 64 signed bits, or a float that is exactly one
//                   (30.0 reads as 30); a fraction (30.5) is refused, not rounded
//   double          any number
//   QUrl            a non-empty string that QUrl accepts in strict mode
//   std::vector<T>  an array of T
//   a record R      an object, read by R::fromJson(const Json&), written by R::toJson()
template <typename T> struct Codec {
    static T read(const Json& value)
    {
        if (!value.is_object())
            throw DecodeError({}, std::string("expected an object, got ") + value.type_name());
        return T::fromJson(value);
    }
    static Json write(const T& value) { return value.toJson(); }
};

template <> struct Codec<QString> {
    static QString read(const Json& value);
    static Json write(const QString& value);
};

template <> struct Codec<bool> {
    static bool read(const Json& value);
    static Json write(bool value);
};

template <> struct Codec<qint64> {
    static qint64 read(const Json& value);
    static Json write(qint64 value);
};

template <> struct Codec<double> {
    static double read(const Json& value);
    static Json write(double value);
};

template <> struct Codec<QUrl> {
    static QUrl read(const Json& value);
    static Json write(const QUrl& value);
};

template <typename T> struct Codec<std::vector<T>> {
    static std::vector<T> read(const Json& value)
    {
        if (!value.is_array())
            throw DecodeError({}, std::string("expected an array, got ") + value.type_name());
        std::vector<T> items;
        items.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            try {
                items.push_back(Codec<T>::read(value[i]));
            } catch (const DecodeError& error) {
                throw error.within("[" + std::to_string(i) + "]");
            }
        }
        return items;
    }
    static Json write(const std::vector<T>& items)
    {
        Json array = Json::array();
        for (const T& item : items)
            array.push_back(Codec<T>::write(item));
        return array;
    }
};

// The whole text as one JSON value; DecodeError when it is not JSON.
Json parse(const QByteArray& text);

// The field's value, or null when the key is missing or holds null. Throws when `object`
// is not an object.
const Json* field(const Json& object, std::string_view key);

template <typename T> T required(const Json& object, std::string_view key)
{
    const Json* value = field(object, key);
    if (!value)
        throw DecodeError(std::string(key), "missing");
    try {
        return Codec<T>::read(*value);
    } catch (const DecodeError& error) {
        throw error.within(key);
    }
}

template <typename T> std::optional<T> optional(const Json& object, std::string_view key)
{
    const Json* value = field(object, key);
    if (!value)
        return std::nullopt;
    try {
        return Codec<T>::read(*value);
    } catch (const DecodeError& error) {
        throw error.within(key);
    }
}

// Dates of local snapshots: seconds since the reference date. Out of range fails the record.
QDateTime requiredReferenceDate(const Json& object, std::string_view key);
std::optional<QDateTime> optionalReferenceDate(const Json& object, std::string_view key);

template <typename T> void put(Json& object, std::string_view key, const T& value)
{
    object[std::string(key)] = Codec<T>::write(value);
}

template <typename T> void put(Json& object, std::string_view key, const std::optional<T>& value)
{
    if (value)
        put(object, key, *value);
}

} // namespace tallomar::strict
