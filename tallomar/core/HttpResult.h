#pragma once

#include "tallomar/core/HttpError.h"
#include "tallomar/core/HttpResponse.h"

#include <variant>

namespace tallomar {

// A reply (any status) or the reason there was none.
using HttpResult = std::variant<HttpResponse, HttpError>;

} // namespace tallomar
