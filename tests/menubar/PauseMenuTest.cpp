/*
 * Checks the rows a pause menu offers and what choosing them does to an engine. The tests read the
 * time from a clock they can move and choose rows through a fake presenter, so no real menu or
 * waiting is involved. Rows lead to ids, an id fires a row's action, and the action shows up in
 * the engine's pause state, where the end time is compared.
 */
#include "engine/EngineWorld.h"
#include "platform/sim/FakeMenuPresenter.h"
#include "tallomar/menubar/model/PauseMenu.h"

#include <gtest/gtest.h>

using namespace tallomar;

namespace {

// A fixed zone keeps the expected lengths independent of the machine that runs the tests.
const QTimeZone madrid("Europe/Madrid");

QDateTime inMadrid(QDate date, QTime time) { return QDateTime(date, time, madrid); }

// Separators become a dash, so one comparison checks their position along with the titles and
// their order.
std::vector<QString> titles(const std::vector<platform::MenuItem>& rows)
{
    std::vector<QString> result;
    for (const auto& row : rows)
        result.push_back(row.isSeparator ? QStringLiteral("—") : row.title);
    return result;
}

} // namespace

TEST(PauseMenu, OffersFixedDurationsAndTheRestOfTheCalendarDay)
{
    struct Case {
        const char* name;
        QDateTime now;
        double restOfDay;
    };
    // The rest of the day is real elapsed time up to the next local midnight, not 24 hours less
    // the clock reading. From midnight on 29 March that is 82800 seconds, on 25 October 90000.
    const Case cases[] = {
        {"half a minute before midnight", inMadrid({2026, 3, 2}, {23, 59, 30}), 30},
        {"a day that loses an hour to summer time", inMadrid({2026, 3, 29}, {0, 0}), 23 * 3600},
        {"a day that gains one back", inMadrid({2026, 10, 25}, {0, 0}), 25 * 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PauseOption> expected{{"30 minutos", 1800},
                                                {"2 horas", 7200},
                                                {"6 horas", 21600},
                                                {"El resto del día", c.restOfDay},
                                                {"Hasta que yo reanude", std::nullopt}};
        EXPECT_EQ(PauseMenu::options(c.now, madrid), expected);
    }
}

TEST(PauseMenu, EachChoiceSnoozesTheEngineForItsDuration)
{
    EngineWorld world(inMadrid({2026, 3, 2}, {23, 59, 30}));
    const ClosureMenu menu = PauseMenu::make(*world.engine, world.clock, madrid);
    EXPECT_EQ(titles(menu.rows()), (std::vector<QString>{"30 minutos", "2 horas", "6 horas", "El resto del día", "—",
                                                          "Hasta que yo reanude"}));
    // The rest of the day was measured when the menu was made, not when it is chosen.
    world.clock.advance(120);
    const QDateTime chosenAt = world.clock.now();
    // One entry per selectable row, in menu order. The fourth is the 30 seconds left at 23:59:30,
    // which now run from chosenAt, so that pause ends after midnight.
    const std::vector<std::optional<double>> durations{1800, 7200, 21600, 30, std::nullopt};
    size_t option = 0;
    for (const platform::MenuItem& row : menu.rows()) {
        if (row.isSeparator)
            continue;
        SCOPED_TRACE(row.title.toStdString());
        // Clears the snooze left by the previous row. Otherwise isSnoozed would hold even if this
        // choice did nothing.
        world.engine->resume();
        platform::sim::FakeMenuPresenter presenter;
        presenter.choice = row.id;
        menu.popUp(presenter);
        ASSERT_EQ(presenter.shown.size(), 1u);
        EXPECT_FALSE(presenter.shown.front().anchor);
        const PauseState& pause = world.engine->pause();
        EXPECT_TRUE(pause.isSnoozed);
        const auto duration = durations[option++];
        EXPECT_EQ(pause.snoozeUntil, duration ? std::optional(chosenAt.addSecs(qint64(*duration))) : std::nullopt);
    }
    // Catches a menu with too few rows, which would only end the loop early.
    EXPECT_EQ(option, durations.size());
}

TEST(PauseMenu, ServesAsASubmenuAndOutlivesNoEngine)
{
    // Declared outside the block so that it survives the world, whose engine and clock are
    // destroyed at the inner brace.
    ClosureMenu menu;
    {
        EngineWorld world;
        menu = PauseMenu::make(*world.engine, world.clock, madrid);
        // The prefix becomes part of each id, and fire needs the same prefix to recognise its own
        // rows. An id without it, such as "settings", is refused, leaving it for another part of
        // the menu.
        const auto rows = menu.rows(QStringLiteral("pause."));
        EXPECT_FALSE(menu.fire(QStringLiteral("settings"), QStringLiteral("pause.")));
        EXPECT_FALSE(menu.fire(QStringLiteral("pause.4"), QStringLiteral("pause."))); // the separator
        ASSERT_TRUE(menu.fire(rows[1].id, QStringLiteral("pause.")));
        EXPECT_EQ(world.engine->pause().snoozeUntil, world.clock.now().addSecs(7200));
    }
    // The result says that the id belongs to a selectable row, not that a pause began, so it stays
    // true without an engine.
    EXPECT_TRUE(menu.fire(QStringLiteral("pause.0"), QStringLiteral("pause."))); // does nothing, engine gone
}
