#pragma once

namespace tallomar {

// The entries of the pill's context menu; the menu gives each its title and action.
enum class MenuEntry { resume, pause, separator, settings, checkForUpdates, quit };

} // namespace tallomar
