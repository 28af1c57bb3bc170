#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "platform/sim/SimDesktop.h"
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
