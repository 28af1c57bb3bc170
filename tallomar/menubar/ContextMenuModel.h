#pragma once

#include "tallomar/menubar/MenuEntry.h"
#include "tallomar/menubar/PresentationInputs.h"

#include <vector>

namespace tallomar::ContextMenuModel {

// The pill's context menu, top to bottom.
std::vector<MenuEntry> make(const PresentationInputs& inputs);

} // namespace tallomar::ContextMenuModel
