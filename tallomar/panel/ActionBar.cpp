/*
 * Builds the row of buttons, adding pause only when asked; each button has an id of its own, since
 * its position shifts when pause is absent.
 */
#include "tallomar/panel/ActionBar.h"

#include "tallomar/panel/ActionButton.h"

namespace tallomar {

using namespace ui;

View ActionBar::body() const
{
    std::vector<View> buttons;
    if (showsPause)
        buttons.push_back(ActionButton{"pause", "Pausar", true, onPause}.body().id(QStringLiteral("pause")));
    buttons.push_back(ActionButton{"square.grid.2x2", "Dashboard", false, onDashboard}.body().id(QStringLiteral("dashboard")));
    // The button takes any width offered, so this frame is what holds it to 40.
    buttons.push_back(ActionButton{"slider.horizontal.3", std::nullopt, false, onSettings}
                          .body()
                          .frame(40, std::nullopt)
                          .help(QStringLiteral("Ajustes"))
                          .id(QStringLiteral("settings")));
    return hstack(std::move(buttons), 5).padding(Insets{8, 2, 2, 2});
}

} // namespace tallomar
