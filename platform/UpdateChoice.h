#pragma once

namespace platform {

// The user's answer in the window of a found update.
enum class UpdateChoice { install, later, skip };

} // namespace platform
