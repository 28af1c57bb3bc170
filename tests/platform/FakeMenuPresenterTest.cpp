/*
 * Drives the fake menu with the id a user is meant to pick and checks what popUp returns, then
 * checks the record it keeps of each menu shown. An id is returned only if its row can be reached
 * and is enabled; otherwise the result is empty, as for a dismissed menu.
 */
#include "platform/sim/FakeMenuPresenter.h"

#include <gtest/gtest.h>

using platform::MenuItem;
using platform::Rect;
using platform::sim::FakeMenuPresenter;

namespace {

// A context menu with a pause submenu, the shape the pill's menu has.
std::vector<MenuItem> contextMenu(bool pauseEnabled)
{
    // The rows under "Pausar" are not disabled themselves, so with pauseEnabled false only the
    // parent's state can rule them out. A search that looked at the matching row alone would
    // wrongly return "pause.forever".
    return {
        {.id = "resume", .title = "Reanudar"},
        {.title = "Pausar", .enabled = pauseEnabled,
         .submenu = {{.id = "pause.1800", .title = "30 minutos"}, MenuItem::separator(),
                     {.id = "pause.forever", .title = "Hasta que yo reanude", .checked = true}}},
        MenuItem::separator(),
        {.id = "settings", .title = "Ajustes…", .enabled = false},
        {.id = "quit", .title = "Apagar tallomar"},
    };
}

} // namespace

TEST(FakeMenuPresenter, PicksOnlyWhatAUserCouldChoose)
{
    struct Case {
        std::optional<QString> choice;
        bool pauseEnabled;
        std::optional<QString> chosen;
    };
    const std::vector<Case> cases{
        {"quit", true, "quit"},
        {"pause.forever", true, "pause.forever"},
        {"pause.forever", false, std::nullopt}, // inside a disabled submenu
        {"settings", true, std::nullopt},       // a disabled row
        {"missing", true, std::nullopt},
        {std::nullopt, true, std::nullopt},     // dismissed
    };
    for (const auto& c : cases) {
        FakeMenuPresenter menus;
        menus.choice = c.choice;
        EXPECT_EQ(menus.popUp(contextMenu(c.pauseEnabled), std::nullopt), c.chosen)
            << c.choice.value_or("(none)").toStdString();
    }
}

TEST(FakeMenuPresenter, RecordsEachMenuWithWhereItOpened)
{
    FakeMenuPresenter menus;
    const Rect button{1000, 950, 220, 24};
    menus.popUp(contextMenu(true), std::nullopt);
    // Both menus are temporaries, gone by the time shown is read, so the record has to own its
    // items.
    menus.popUp({{.id = "a", .title = "A"}}, button);
    ASSERT_EQ(menus.shown.size(), 2u);
    EXPECT_EQ(menus.shown[0].items, contextMenu(true));
    EXPECT_EQ(menus.shown[0].anchor, std::nullopt);
    EXPECT_EQ(menus.shown[1].anchor, button);
}
