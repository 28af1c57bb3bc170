#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "platform/sim/SimDesktop.h"
#include "platform/sim/SimDisplays.h"
#include "tallomar/menubar/DropdownPanel.h"
#include "ui/Host.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using platform::Rect;

// The open dropdown follows its content's height from a fixed top edge, as wide as it opened.
TEST(DropdownPanel, FollowsTheContentHeightDownwardsKeepingItsWidth)
{
    platform::sim::SimDesktop desktop;
    platform::sim::ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    platform::sim::ManualScheduler scheduler{clock};
    QSizeF content(300, 200);
    auto* host = new ui::Host(clock, scheduler, desktop.reduceMotion);
    host->setBody([&](ui::Context&) { return ui::fill(ui::Paint(Qt::darkBlue)).frame(content.width(), content.height()); });
    tallomar::DropdownPanel panel(desktop.panels, desktop.displays, desktop.eventMonitors, host);
    const Rect anchor{600, 945, 236, 37};
    const double top = anchor.minY() - 6;
    panel.present(anchor);
    // On screen, as the panel's window shows it.
    host->show();
    ASSERT_EQ(panel.window().frame(), (Rect{568, top - 200, 300, 200}));

    struct Step {
        const char* what;
        QSizeF content;
        Rect frame;
    };
    const Step steps[] = {
        {"grows downwards", {300, 260}, {568, top - 260, 300, 260}},
        {"shrinks upwards", {300, 120}, {568, top - 120, 300, 120}},
        {"keeps its width", {340, 150}, {568, top - 150, 300, 150}},
        {"a content of no height yet", {340, 1}, {568, top - 150, 300, 150}},
        {"within half a point of the frame", {340, 150.4}, {568, top - 150, 300, 150}},
        {"beyond half a point", {340, 151.2}, {568, top - 151.2, 300, 151.2}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        content = step.content;
        host->refresh();
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(panel.window().frame(), step.frame);
    }

    panel.dismiss();
    content = {300, 400};
    host->refresh();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(panel.window().frame(), (Rect{568, top - 151.2, 300, 151.2})) << "a closed panel stays as it was";
}

// Below the anchor where that lies inside the visible frame; above it where only that does (a
// tray icon in a bottom panel); never across a side of the frame.
TEST(DropdownPanel, OpensWhereItFitsInsideTheVisibleFrame)
{
    using tallomar::DropdownPanel;
    // A 1920 × 1080 display with a 40-point panel along the bottom, its icons within it.
    const Rect visible{0, 40, 1920, 1040};
    const QSizeF size(300, 400);
    struct Case {
        const char* what;
        Rect anchor;
        std::optional<Rect> visible;
        Rect frame;
    };
    const Case cases[] = {
        {"a pill at the top", {842, 1050, 236, 30}, visible, {810, 1050 - 6 - 400, 300, 400}},
        {"an icon in a bottom panel", {1000, 12, 24, 24}, visible, {862, 12 + 24 + 6, 300, 400}},
        {"an icon low in a bottom panel", {1000, 2, 24, 24}, visible, {862, 40, 300, 400}},
        {"an icon in the bottom-right corner", {1890, 12, 24, 24}, visible, {1920 - 8 - 300, 42, 300, 400}},
        {"an icon in the bottom-left corner", {4, 12, 24, 24}, visible, {8, 42, 300, 400}},
        {"an icon in a top panel", {1000, 1050, 24, 24}, Rect{0, 0, 1920, 1040}, {862, 1044 - 400, 300, 400}},
        {"just fits below", {842, 40 + 400 + 6, 236, 30}, visible, {810, 40, 300, 400}},
        {"fits on neither side, more room below", {842, 300, 236, 30}, Rect{0, 40, 1920, 380}, {810, -106, 300, 400}},
        {"fits on neither side, more room above", {842, 60, 236, 30}, Rect{0, 40, 1920, 380}, {810, 20, 300, 400}},
        {"no display to keep inside", {1000, 8, 24, 24}, std::nullopt, {862, 8 - 6 - 400, 300, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DropdownPanel::frameFor(c.anchor, size, c.visible), c.frame);
    }
}

// Opened above a tray icon, it keeps its bottom edge over the icon while the content changes.
TEST(DropdownPanel, OpenedAboveTheAnchorItHoldsItsBottomEdge)
{
    platform::sim::SimDesktop desktop;
    platform::sim::ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    platform::sim::ManualScheduler scheduler{clock};
    platform::Display display = platform::sim::SimDisplays::external(2, Rect{0, 0, 1920, 1080}, 0);
    display.visibleFrame = Rect{0, 40, 1920, 1040};
    desktop.displays.setDisplays({display});
    QSizeF content(300, 200);
    auto* host = new ui::Host(clock, scheduler, desktop.reduceMotion);
    host->setBody([&](ui::Context&) { return ui::fill(ui::Paint(Qt::darkBlue)).frame(content.width(), content.height()); });
    tallomar::DropdownPanel panel(desktop.panels, desktop.displays, desktop.eventMonitors, host);
    const Rect icon{1000, 8, 24, 24};
    panel.present(icon);
    host->show();
    EXPECT_TRUE(panel.isOpen());
    EXPECT_FALSE(panel.anchorTop());
    EXPECT_EQ(panel.anchorBottom(), 40);
    EXPECT_EQ(panel.window().frame(), (Rect{862, 40, 300, 200}));

    content = {300, 320};
    host->refresh();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(panel.window().frame(), (Rect{862, 40, 300, 320}));

    panel.dismiss();
    EXPECT_FALSE(panel.isOpen() || panel.anchorBottom());
}

// Open, it stays below its anchor wherever the anchor's owner says it went, and inside the
// display as the display changes; closed, it stays as it was.
TEST(DropdownPanel, WhileOpenItFollowsItsAnchorAndTheDisplay)
{
    using platform::sim::SimDisplays;
    platform::sim::SimDesktop desktop;
    platform::sim::ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    platform::sim::ManualScheduler scheduler{clock};
    desktop.displays.setDisplays({SimDisplays::external(2, Rect{0, 0, 1920, 1080}, 0)});
    auto* host = new ui::Host(clock, scheduler, desktop.reduceMotion);
    host->setBody([](ui::Context&) { return ui::fill(ui::Paint(Qt::darkBlue)).frame(300, 200); });
    tallomar::DropdownPanel panel(desktop.panels, desktop.displays, desktop.eventMonitors, host);
    int presents = 0;
    QObject::connect(&panel, &tallomar::DropdownPanel::willPresent, [&] { ++presents; });
    Rect pill{842, 1050, 236, 30};
    panel.present(pill, [&] { return std::optional(pill); });
    host->show();
    ASSERT_EQ(panel.window().frame(), (Rect{810, 1044 - 200, 300, 200}));

    struct Step {
        const char* what;
        std::function<void()> change;
        Rect frame;
    };
    const Step steps[] = {
        {"the pill moved below a panel that came later",
         [&] {
             desktop.displays.setDisplays({SimDisplays::external(2, Rect{0, 0, 1920, 1080}, 27)});
             pill = Rect{842, 1023, 236, 30};
             panel.anchorMoved();
         },
         {810, 1017 - 200, 300, 200}},
        {"a narrower display, before the pill is centred on it",
         [&] { desktop.displays.setDisplays({SimDisplays::external(2, Rect{0, 0, 1024, 1080}, 27)}); },
         {1024 - 8 - 300, 1017 - 200, 300, 200}},
        {"centred on it",
         [&] {
             pill = Rect{394, 1023, 236, 30};
             panel.anchorMoved();
         },
         {362, 1017 - 200, 300, 200}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(panel.window().frame(), step.frame);
        EXPECT_EQ(panel.anchorTop(), step.frame.maxY());
    }
    EXPECT_EQ(presents, 1) << "following is no opening";

    panel.dismiss();
    pill = Rect{842, 1050, 236, 30};
    panel.anchorMoved();
    desktop.displays.setDisplays({SimDisplays::external(2, Rect{0, 0, 1920, 1080}, 0)});
    EXPECT_EQ(panel.window().frame(), (Rect{362, 1017 - 200, 300, 200})) << "a closed panel stays as it was";
}

// Where the anchor's owner cannot tell where it went (a tray that says nothing of where its icon
// stands: the pointer's place at the click is the anchor), the anchor keeps its place on the
// screen through a change of resolution, though y counts from the display's bottom.
TEST(DropdownPanel, AnAnchorNobodyCanTellOfKeepsItsPlaceOnScreen)
{
    using platform::sim::SimDisplays;
    platform::sim::SimDesktop desktop;
    platform::sim::ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    platform::sim::ManualScheduler scheduler{clock};
    desktop.displays.setDisplays({SimDisplays::external(2, Rect{0, 0, 1920, 1080}, 27)});
    auto* host = new ui::Host(clock, scheduler, desktop.reduceMotion);
    host->setBody([](ui::Context&) { return ui::fill(ui::Paint(Qt::darkBlue)).frame(300, 200); });
    tallomar::DropdownPanel panel(desktop.panels, desktop.displays, desktop.eventMonitors, host);
    // 20 points below the top, in the display's top panel.
    panel.present(Rect{1000, 1060, 1, 1}, [] { return std::optional<Rect>(); });
    host->show();
    ASSERT_EQ(panel.anchorTop(), 1060 - 6);

    const std::pair<Rect, double> changes[] = {{{0, 0, 2560, 1440}, 1440 - 20}, {{0, 0, 1280, 800}, 800 - 20}};
    for (const auto& [frame, anchorY] : changes) {
        SCOPED_TRACE(frame.height);
        desktop.displays.setDisplays({SimDisplays::external(2, frame, 27)});
        EXPECT_EQ(panel.anchorTop(), anchorY - 6);
        EXPECT_EQ(panel.window().frame().maxY(), anchorY - 6);
    }
}
