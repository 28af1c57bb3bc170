#include "platform/sim/SimStatusItem.h"

#include <gtest/gtest.h>

using platform::Rect;
using platform::StatusItem;
using platform::sim::SimStatusItem;

TEST(SimStatusItem, TheMenuBarHearsOfEachLengthAndPlacesTheItem)
{
    SimStatusItem item;
    std::vector<double> lengths;
    item.onLengthChanged = [&] {
        lengths.push_back(item.length());
        item.setWindowFrame(item.length() > 0 ? std::optional(Rect{1100 - item.length(), 950, item.length(), 24})
                                              : std::nullopt);
    };
    item.setLength(220);
    EXPECT_EQ(item.buttonFrame(), (Rect{880, 950, 220, 24}));
    item.setLength(0);
    EXPECT_EQ(item.buttonFrame(), std::nullopt);
    EXPECT_EQ(lengths, (std::vector<double>{220, 0}));
}

TEST(SimStatusItem, ClicksReachOnlyAVisibleEnabledPlacedItem)
{
    SimStatusItem item;
    std::vector<StatusItem::Click> clicks;
    item.onClick = [&](StatusItem::Click click, std::optional<platform::PressTime>) { clicks.push_back(click); };
    item.setWindowFrame(Rect{880, 950, 220, 24});

    EXPECT_FALSE(item.click(StatusItem::Click::left)) << "not yet made visible";
    item.setVisible(true);
    EXPECT_TRUE(item.click(StatusItem::Click::left));
    EXPECT_TRUE(item.click(StatusItem::Click::right));
    item.setEnabled(false);
    EXPECT_FALSE(item.click(StatusItem::Click::left));
    item.setEnabled(true);
    item.setWindowFrame(std::nullopt); // pushed off a full menu bar
    EXPECT_FALSE(item.click(StatusItem::Click::left));
    EXPECT_EQ(clicks, (std::vector{StatusItem::Click::left, StatusItem::Click::right}));
}
