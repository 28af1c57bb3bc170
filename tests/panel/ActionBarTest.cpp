/*
 * The button is rendered offscreen and a pixel of its plate compared, at rest and pressed. The bar
 * is laid out without a window; the test finds the pause button by id, runs the action found at
 * its centre, and follows the effect through a fake menu to the engine's pause state.
 */
#include "engine/EngineWorld.h"
#include "platform/sim/FakeMenuPresenter.h"
#include "tallomar/core/Theme.h"
#include "tallomar/menubar/model/PauseMenu.h"
#include "tallomar/panel/ActionBar.h"
#include "tallomar/panel/ActionButton.h"
#include "ui/Layout.h"
#include "ui/Node.h"

#include <gtest/gtest.h>

using namespace tallomar;

namespace {

const QTimeZone madrid("Europe/Madrid");

// The view given `id`, wherever it stands.
const ui::Placed* findId(const ui::Placed& placed, const char* id)
{
    // The "/#" prefix makes the whole last part of the identity match, so "pause" does not find an
    // id that merely ends in those letters.
    if (placed.identity.endsWith(QStringLiteral("/#") + id))
        return &placed;
    for (const ui::Placed& child : placed.children)
        if (const ui::Placed* found = findId(child, id))
            return found;
    return nullptr;
}

} // namespace

TEST(ActionButton, LightensWhilePressed)
{
    const ui::View button = ActionButton{"pause", "Pausar", true, [] {}}.body();
    const auto plate = [&](const QString& pressed) {
        // Rendering at scale 2 doubles the coordinates: point (8, 20) is pixel (16, 40).
        return ui::render(button, {160, 40}, 2, pressed).pixel(8 * 2, 20 * 2); // left of the label
    };
    EXPECT_EQ(plate({}), Theme::surface().rgba());
    EXPECT_EQ(plate(QStringLiteral("root")), mixed(Theme::surface(), Qt::white, 0.06).rgba());
}

TEST(ActionBar, PausarPopsUpThePauseMenuAtThePointer)
{
    EngineWorld world;
    platform::sim::FakeMenuPresenter presenter;
    // The fake presenter picks entry "0", which must pause for 1800 seconds, half an hour.
    presenter.choice = QStringLiteral("0");
    const auto pause = [&] { PauseMenu::make(*world.engine, world.clock, madrid).popUp(presenter); };
    const ActionBar bar{true, pause, [] {}, [] {}};
    const ui::View view = bar.body();
    ui::Layout layout;
    const ui::Placed placed = layout.place(view, QRectF(0, 0, 348, 50));
    const ui::Placed* pauseButton = findId(placed, "pause");
    ASSERT_TRUE(pauseButton);
    const ui::Placed* target = placed.buttonAt(pauseButton->rect.center());
    ASSERT_TRUE(target);
    target->node->button()->action();
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(world.engine->pause().snoozeUntil, world.clock.now().addSecs(1800));

    // Pause and dashboard share what the 40-wide settings button leaves.
    const ui::Placed* dashboard = findId(placed, "dashboard");
    const ui::Placed* settings = findId(placed, "settings");
    ASSERT_TRUE(dashboard && settings);
    EXPECT_DOUBLE_EQ(settings->rect.width(), 40);
    EXPECT_DOUBLE_EQ(pauseButton->rect.width(), dashboard->rect.width());
    // 348 - 40 - 10 - 4 leaves 294, so pause and dashboard are 147 wide each.
    EXPECT_DOUBLE_EQ(pauseButton->rect.width() + dashboard->rect.width() + 40 + 2 * 5 + 2 * 2, 348);
    EXPECT_DOUBLE_EQ(pauseButton->rect.height(), 40);
}
