#pragma once

namespace tallomar {

// The row shown while a reconnection waits in the browser, or after it failed.
enum class ReconnectRow { waiting, failed };

} // namespace tallomar
