#pragma once

#include <QByteArrayView>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace platform {

// Decoding the JSON of a stored file. No more than maxNesting containers may be open at once
// (copying, comparing and writing a document recurse), and the bulk of a stored document, the
// collections among the members of its top object, can be taken one element at a time, so that
// no tree of the whole file is built: such a tree takes some forty times the text.
class StoredJson {
public:
    static constexpr int maxNesting = 64;

    // Called with each element of a collection (an array or object that is a member of the top
    // object) as soon as it is complete: the collection's member name, the element's member name
    // (empty in an array) and the element. An exception it throws ends the parse.
    using ElementSink =
        std::function<void(const std::string& collection, const std::string& key, nlohmann::json&& element)>;

    // The whole value; nothing when the text is not JSON or is nested too deeply.
    static std::optional<nlohmann::json> parse(QByteArrayView text);
    // The top object with every collection member left empty, its elements handed to `element`
    // instead; nothing when the text is not a JSON object or is nested too deeply.
    static std::optional<nlohmann::json> parseObject(QByteArrayView text, const ElementSink& element);
};

} // namespace platform
