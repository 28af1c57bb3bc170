/*
 * Converts an error report to JSON and back. On the way out, absent optionals and empty lists
 * leave their key out, except the exceptions list, which is written even when empty. On the way
 * in, small helpers read one field or list each and throw when a part has the wrong type; fromJson
 * catches that and rejects the whole document. Both directions share the same key names and text
 * forms for dates and addresses, so a change to one side needs the matching change on the other.
 */
#include "platform/ErrorEvent.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace platform {
namespace {

using nlohmann::json;

// Converts to UTC first, so noon at +02:00 is written as 10:00:00.000Z. An invalid date gives an
// empty string.
QString dateText(const QDateTime& date) { return date.toUTC().toString(Qt::ISODateWithMs); }

void putText(json& object, const char* key, const std::optional<QString>& value)
{
    // Leaves the key out instead of writing null; a present but empty string is still written.
    if (value)
        object[key] = value->toStdString();
}

std::optional<QString> text(const json& object, const char* key)
{
    // Searching a value that is not an object finds nothing, so a list item such as 5 decodes with
    // its fields absent instead of failing.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    // Throws when the value is present but not a string, which makes fromJson reject the event.
    return QString::fromStdString(found->get<std::string>());
}

QDateTime date(const json& object, const char* key)
{
    const auto value = text(object, key);
    // Missing or unparsable text gives an invalid date and the event survives; only a value that
    // is not a string fails it.
    return value ? QDateTime::fromString(*value, Qt::ISODateWithMs) : QDateTime();
}

// A number that is exactly an integer and fits in 64 signed bits (30.0 is 30); anything else,
// 1e300 included, fails the event instead of converting out of range.
qint64 integer(const json& value)
{
    // Must come before the signed test, which also accepts unsigned values: 2^63 read as signed
    // would turn negative.
    if (value.is_number_unsigned()) {
        if (value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw std::out_of_range("integer out of range");
        return qint64(value.get<std::uint64_t>());
    }
    // Only negative integers get this far when the document was parsed from text, and they fit as
    // they are.
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (!value.is_number_float())
        throw std::invalid_argument("not an integer");
    const double number = value.get<double>();
    // The bounds are lopsided because a double holds -2^63 and 2^63 exactly but not 2^63 - 1: the
    // first still fits, the second is one too many. 30.5 fails the truncation test, and so does
    // NaN, which differs from itself; infinity fails the upper bound.
    if (std::trunc(number) != number || number < -0x1p63 || number >= 0x1p63)
        throw std::out_of_range("not an integer within range");
    return qint64(number);
}

// Absent and null both give an empty list. Items keep their order, and an exception from `decode`
// abandons the whole list, not just that item.
template <typename T, typename Decode>
QList<T> list(const json& object, const char* key, Decode decode)
{
    QList<T> items;
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return items;
    // Asking for the array by reference throws on any other type, so an object or a string is
    // never walked as if it were a list.
    for (const json& item : found->get_ref<const json::array_t&>())
        items.append(decode(item));
    return items;
}

// The "frames" key is written even for an empty trace, and a frame that knows nothing becomes {},
// so the other frames keep their positions.
json encode(const ErrorEvent::StackTrace& trace)
{
    json frames = json::array();
    for (const auto& frame : trace.frames) {
        json f = json::object();
        putText(f, "function", frame.function);
        putText(f, "filename", frame.fileName);
        putText(f, "package", frame.package);
        // Addresses travel as hexadecimal text, 4096 as "0x1000", which is what address() parses.
        if (frame.instructionAddress)
            f["instruction_addr"] = QString("0x%1").arg(*frame.instructionAddress, 0, 16).toStdString();
        frames.push_back(std::move(f));
    }
    return json{{"frames", std::move(frames)}};
}

std::optional<quint64> address(const json& object, const char* key)
{
    const auto value = text(object, key);
    if (!value)
        return std::nullopt;
    bool ok = false;
    // Base 16 accepts the "0x" prefix, so "0x1000" gives 4096. Text that is not hexadecimal or
    // exceeds 64 bits clears `ok`, and the address is dropped while the event stays.
    const quint64 parsed = value->toULongLong(&ok, 16);
    return ok ? std::optional<quint64>(parsed) : std::nullopt;
}

std::optional<ErrorEvent::StackTrace> decodeTrace(const json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    ErrorEvent::StackTrace trace;
    // A trace without "frames" comes back present but empty, distinct from the nullopt for a
    // missing trace.
    trace.frames = list<ErrorEvent::Frame>(*found, "frames", [](const json& f) {
        return ErrorEvent::Frame{text(f, "function"), text(f, "filename"), text(f, "package"),
                                 address(f, "instruction_addr")};
    });
    return trace;
}

} // namespace

json ErrorEvent::toJson() const
{
    // These five keys are written even when their text is empty; fromJson insists only on a
    // non-empty "event_id".
    json document{{"event_id", eventId.toStdString()},
                  {"timestamp", dateText(timestamp).toStdString()},
                  {"level", level.toStdString()},
                  {"environment", environment.toStdString()},
                  {"release", release.toStdString()}};
    if (userId)
        document["user"] = json{{"id", userId->toStdString()}};
    json encodedExceptions = json::array();
    for (const auto& exception : exceptions) {
        json e{{"type", exception.type.toStdString()}, {"mechanism", exception.mechanism.toStdString()}};
        putText(e, "value", exception.value);
        if (exception.code)
            e["code"] = *exception.code;
        if (exception.stackTrace)
            e["stacktrace"] = encode(*exception.stackTrace);
        encodedExceptions.push_back(std::move(e));
    }
    // Written without an emptiness test, unlike threads, debug images and breadcrumbs below.
    document["exceptions"] = std::move(encodedExceptions);
    if (!threads.isEmpty()) {
        json encodedThreads = json::array();
        for (const auto& thread : threads) {
            json t{{"id", thread.id.toStdString()}};
            if (thread.stackTrace)
                t["stacktrace"] = encode(*thread.stackTrace);
            encodedThreads.push_back(std::move(t));
        }
        document["threads"] = std::move(encodedThreads);
    }
    if (stackTrace)
        document["stacktrace"] = encode(*stackTrace);
    if (!debugImages.isEmpty()) {
        json images = json::array();
        for (const auto& image : debugImages) {
            json i = json::object();
            putText(i, "code_file", image.codeFile);
            if (image.imageAddress)
                i["image_addr"] = QString("0x%1").arg(*image.imageAddress, 0, 16).toStdString();
            images.push_back(std::move(i));
        }
        document["debug_images"] = std::move(images);
    }
    // A request with neither field is still written as {}, so it reads back as a present, empty
    // request instead of vanishing.
    if (request) {
        json r = json::object();
        putText(r, "url", request->url);
        putText(r, "query_string", request->queryString);
        document["request"] = std::move(r);
    }
    if (!breadcrumbs.isEmpty()) {
        json crumbs = json::array();
        for (const auto& crumb : breadcrumbs)
            crumbs.push_back(json{{"timestamp", dateText(crumb.timestamp).toStdString()},
                                  {"level", crumb.level.toStdString()},
                                  {"message", crumb.message.toStdString()}});
        document["breadcrumbs"] = std::move(crumbs);
    }
    return document;
}

std::optional<ErrorEvent> ErrorEvent::fromJson(const json& document)
{
    if (!document.is_object())
        return std::nullopt;
    // The list decoders below run inside this block, so a wrong type deep in a frame or a
    // breadcrumb also ends in the catch, and no half-filled event gets out.
    try {
        ErrorEvent event;
        const auto id = text(document, "event_id");
        if (!id || id->isEmpty())
            return std::nullopt;
        event.eventId = *id;
        event.timestamp = date(document, "timestamp");
        // A missing level reads as "error", while missing environment and release become empty
        // strings.
        event.level = text(document, "level").value_or("error");
        event.environment = text(document, "environment").value_or(QString());
        event.release = text(document, "release").value_or(QString());
        // A "user" that is not an object is ignored, but an "id" inside it that is not a string
        // fails the event. "request" is treated the same way further down.
        if (const auto user = document.find("user"); user != document.end() && user->is_object())
            event.userId = text(*user, "id");
        event.exceptions = list<Exception>(document, "exceptions", [](const json& e) {
            Exception exception;
            exception.type = text(e, "type").value_or(QString());
            exception.value = text(e, "value");
            // A null code counts as absent; a code such as "5" or 5.5 makes integer() throw.
            if (const auto code = e.find("code"); code != e.end() && !code->is_null())
                exception.code = integer(*code);
            exception.mechanism = text(e, "mechanism").value_or(QString());
            exception.stackTrace = decodeTrace(e, "stacktrace");
            return exception;
        });
        event.threads = list<Thread>(document, "threads", [](const json& t) {
            return Thread{text(t, "id").value_or(QString()), decodeTrace(t, "stacktrace")};
        });
        event.stackTrace = decodeTrace(document, "stacktrace");
        event.debugImages = list<DebugImage>(document, "debug_images", [](const json& i) {
            return DebugImage{text(i, "code_file"), address(i, "image_addr")};
        });
        if (const auto r = document.find("request"); r != document.end() && r->is_object())
            event.request = Request{text(*r, "url"), text(*r, "query_string")};
        event.breadcrumbs = list<Breadcrumb>(document, "breadcrumbs", [](const json& b) {
            return Breadcrumb{date(b, "timestamp"), text(b, "level").value_or(QString()),
                              text(b, "message").value_or(QString())};
        });
        return event;
    } catch (const std::exception&) {
        // Covers the JSON library's type errors as well as the exceptions thrown by integer().
        return std::nullopt;
    }
}

} // namespace platform
