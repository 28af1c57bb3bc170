#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tallomar {

// A record that cannot be read. `key` is the path of the field at fault ("media.url",
// "days[2].date"); empty when the value itself is wrong (not JSON, not an object).
class DecodeError : public std::runtime_error {
public:
    DecodeError(std::string key, const std::string& problem);

    const std::string& key() const { return key_; }
    const std::string& problem() const { return problem_; }

    // The same error seen from the record that holds the failing field under `outer`.
    DecodeError within(std::string_view outer) const;

private:
    std::string key_;
    std::string problem_;
};

} // namespace tallomar
