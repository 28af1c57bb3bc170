/*
 * Opens the menu for real and types into it, then compares the id popUp returns with the entry
 * those keys lead to, or with nothing when dismissed.
 */
#include "platform/native/QtGlobalCoordinates.h"
#include "platform/native/QtMenuPresenter.h"
#include "integration/XdotoolWhenShown.h"

#include <QApplication>
#include <gtest/gtest.h>

using platform::MenuItem;
using platform::native::QtMenuPresenter;

// Keys typed into the open menu, as the user would, on the X server the suite runs on.
TEST(QtMenuPresenter, ReportsTheEntryTheUserActivatesAndNothingWhenDismissed)
{
    const std::vector<MenuItem> items{
        {.id = "resume", .title = "Reanudar"},
        MenuItem::separator(),
        {.id = "settings", .title = "Ajustes…", .checked = true},
        {.title = "Pausar", .submenu = {{.id = "pause.1800", .title = "30 minutos"},
                                        {.id = "pause.7200", .title = "2 horas"}}},
        {.id = "quit", .title = "Apagar tallomar", .keyEquivalent = "q"},
    };
    struct Case {
        const char* what;
        QStringList keys;
        std::optional<platform::Rect> anchor;
        std::optional<QString> chosen;
    };
    // Arrow keys skip the separator, so a second Down lands on "Ajustes…". With nothing selected,
    // Up wraps to the last row and a second Up reaches "Pausar"; Right enters its submenu at "30
    // minutos" and Down moves to "2 horas", hence pause.7200.
    const std::vector<Case> cases{
        {"first entry", {"Down", "Return"}, std::nullopt, "resume"},
        {"past the separator", {"Down", "Down", "Return"}, platform::Rect{100, 500, 220, 24}, "settings"},
        {"inside the submenu", {"Up", "Up", "Right", "Down", "Return"}, std::nullopt, "pause.7200"},
        {"by its key", {"ctrl+q"}, std::nullopt, "quit"},
        {"dismissed", {"Escape"}, std::nullopt, std::nullopt},
    };
    QtMenuPresenter menus;
    for (const auto& c : cases) {
        QPoint shownAt;
        XdotoolWhenShown typing(
            [&] {
                // The position has to be taken while the menu is open, since popUp returns only
                // once it has closed.
                QWidget* menu = QApplication::activePopupWidget();
                if (menu)
                    shownAt = menu->pos();
                return menu;
            },
            c.keys);
        EXPECT_EQ(menus.popUp(items, c.anchor), c.chosen) << c.what;
        EXPECT_TRUE(typing.sent()) << c.what;
        // Only the anchored case asks for a place, so the others leave shownAt unchecked.
        if (c.anchor) {
            EXPECT_EQ(shownAt, platform::native::toQtPoint(c.anchor->minX(), c.anchor->minY()))
                << "the menu's top-left at the anchor's bottom-left";
        }
    }
}
