/*
 * Picks the context menu's entries from the presentation inputs: without a pause on offer, both
 * pausing and resuming are left out.
 */
#include "tallomar/menubar/model/ContextMenuModel.h"

#include "tallomar/menubar/model/WindowState.h"

namespace tallomar::ContextMenuModel {

std::vector<MenuEntry> make(const PresentationInputs& inputs)
{
    using E = MenuEntry;
    if (!WindowState::offersPause(inputs))
        return {E::settings, E::checkForUpdates, E::separator, E::quit};
    const auto kind = inputs.bar.kind();
    // Snoozing keeps the pause entry beside resume, so a running pause can be replaced by another
    // duration.
    if (kind == BarState::Kind::sharing || kind == BarState::Kind::snoozed)
        return {E::resume, E::pause, E::separator, E::settings, E::checkForUpdates, E::separator, E::quit};
    return {E::pause, E::separator, E::settings, E::checkForUpdates, E::separator, E::quit};
}

} // namespace tallomar::ContextMenuModel
