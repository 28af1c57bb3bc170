/*
 * Builds decoding errors whose path grows outwards as each enclosing record adds its own key.
 */
#include "tallomar/core/DecodeError.h"

namespace tallomar {
namespace {

std::string describe(const std::string& key, const std::string& problem)
{
    return key.empty() ? problem : key + ": " + problem;
}

} // namespace

// The base is initialised first, so `key` is still intact for the message before it is moved.
DecodeError::DecodeError(std::string key, const std::string& problem)
    : std::runtime_error(describe(key, problem)), key_(std::move(key)), problem_(problem)
{
}

DecodeError DecodeError::within(std::string_view outer) const
{
    std::string path(outer);
    // An index joins without a dot: "[2].date" within "days" gives "days[2].date", while "url"
    // within "media" gives "media.url".
    if (!key_.empty() && key_.front() != '[')
        path += '.';
    return DecodeError(path + key_, problem_);
}

} // namespace tallomar
