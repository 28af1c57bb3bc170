/*
 * Parses stored JSON through nlohmann's SAX events, with a bound on nesting. Without a sink the
 * whole value is built in memory. With one, each element of a top-level collection is handed over
 * as soon as it is complete and is not kept, so the returned object holds its plain members and
 * emptied collections. For {"v":1,"items":{"a":[2]}} the sink gets "items", "a" and [2], and
 * {"v":1,"items":{}} comes back.
 */
#include "platform/StoredJson.h"

#include <vector>

namespace platform {
namespace {

using json = nlohmann::json;

// Builds the value like nlohmann's own DOM parser, except that the elements of the top
// object's collections go to the sink when one is given, and that too deep a nesting stops it.
class Builder {
public:
    explicit Builder(const StoredJson::ElementSink* sink) : sink_(sink) {}

    json& root() { return root_; }
    bool tooDeep() const { return tooDeep_; }

    bool null() { return add(json(nullptr)); }
    bool boolean(bool value) { return add(json(value)); }
    bool number_integer(json::number_integer_t value) { return add(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return add(json(value)); }
    bool number_float(json::number_float_t value, const json::string_t&) { return add(json(value)); }
    bool string(json::string_t& value) { return add(json(std::move(value))); }
    bool binary(json::binary_t& value) { return add(json(std::move(value))); }
    bool key(json::string_t& value)
    {
        key_ = std::move(value);
        return true;
    }
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Inside the top object and one of its collections: what arrives now is one element.
    bool atElement() const { return sink_ && open_.size() == 2 && root_.is_object(); }

    bool add(json value)
    {
        if (atElement()) {
            (*sink_)(collection_, open_.back()->is_object() ? key_ : std::string(), std::move(value));
            return true;
        }
        // Outside a collection, or deeper inside an element, the value joins the container being
        // built.
        place(std::move(value));
        return true;
    }

    json* place(json value)
    {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& container = *open_.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        // A repeated key overwrites the earlier member, so the last one wins.
        json& member = container[key_];
        member = std::move(value);
        return &member;
    }

    bool open(json container)
    {
        // The top container counts as one level. Returning false makes the parser stop at once.
        if (open_.size() >= std::size_t(StoredJson::maxNesting)) {
            tooDeep_ = true;
            return false;
        }
        if (atElement()) {
            // Kept apart because keys inside the element overwrite key_ before close() reports it.
            elementKey_ = open_.back()->is_object() ? key_ : std::string();
            element_ = std::move(container);
            open_.push_back(&element_);
            return true;
        }
        if (open_.size() == 1)
            collection_ = key_;
        open_.push_back(place(std::move(container)));
        return true;
    }

    bool close()
    {
        // Popped first: with two containers left open, the one just closed was an element.
        open_.pop_back();
        if (atElement())
            (*sink_)(collection_, elementKey_, std::move(element_));
        return true;
    }

    const StoredJson::ElementSink* sink_;
    json root_;
    json element_;
    // The open containers from the top one to the innermost, pointing into root_ or element_. A
    // parent gains a child only after the previous child has closed, so a growing array never
    // moves one that is still open.
    std::vector<json*> open_;
    std::string key_;
    std::string collection_;
    std::string elementKey_;
    bool tooDeep_ = false;
};

std::optional<json> build(QByteArrayView text, const StoredJson::ElementSink* sink)
{
    Builder builder(sink);
    const bool parsed = json::sax_parse(text.begin(), text.end(), &builder);
    if (!parsed || builder.tooDeep())
        return std::nullopt;
    return std::move(builder.root());
}

} // namespace

std::optional<json> StoredJson::parse(QByteArrayView text) { return build(text, nullptr); }

// The sink is called during parsing, so it may already have received elements when broken or too
// deeply nested text makes the answer nullopt; the caller must then discard them itself if it
// wants all or nothing.
std::optional<json> StoredJson::parseObject(QByteArrayView text, const ElementSink& element)
{
    std::optional<json> parsed = build(text, &element);
    // A top-level array or plain value also ends here, without the sink having been called.
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}

} // namespace platform
