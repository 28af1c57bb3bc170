#pragma once

#include "tallomar/menubar/model/MenuEntry.h"
#include "tallomar/menubar/model/PresentationInputs.h"

#include <vector>

namespace tallomar::ContextMenuModel {

// The pill's context menu, top to bottom.
std::vector<MenuEntry> make(const PresentationInputs& inputs);

} // namespace tallomar::ContextMenuModel
