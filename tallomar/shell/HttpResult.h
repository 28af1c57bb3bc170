#pragma once

#include "tallomar/shell/HttpError.h"
#include "tallomar/shell/HttpResponse.h"

#include <variant>

namespace tallomar {

// A reply (any status) or the reason there was none.
using HttpResult = std::variant<HttpResponse, HttpError>;

} // namespace tallomar
