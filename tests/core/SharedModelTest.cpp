/*
 * Pins the text forms of the shared enums and the equality rules of the bar state. The string
 * tables are walked by index and each index is cast to an enumerator, so they hold only while
 * declaration order and list order agree. The JSON test then runs the same reason strings through
 * the strict codec, where a bad value throws instead of giving an empty optional.
 */
#include "tallomar/core/BarState.h"
#include "tallomar/core/EventName.h"
#include "tallomar/core/IneligibilityReason.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tallomar;

TEST(SharedModel, IneligibilityReasonRawValues)
{
    const QStringList raw{"idle", "screenLocked", "displayAsleep", "systemAsleep", "barHidden",
                          "offline", "virtualMac", "needsOnboarding", "capped"};
    // The cast ties position to value: i = 4 must be barHidden. An enumerator inserted in the
    // middle fails here, but one appended at the end goes unnoticed until its string joins the
    // list.
    for (int i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(rawValue(IneligibilityReason(i)), raw[i]);
        EXPECT_EQ(ineligibilityReasonFromRaw(raw[i]), IneligibilityReason(i));
    }
    for (const char* other : {"BarHidden", "hidden", "", "idle "})
        EXPECT_EQ(ineligibilityReasonFromRaw(other), std::nullopt) << other;
}

TEST(SharedModel, IneligibilityReasonInJsonIsItsRawValue)
{
    using Codec = strict::Codec<IneligibilityReason>;
    EXPECT_EQ(Codec::write(IneligibilityReason::needsOnboarding), strict::Json("needsOnboarding"));
    EXPECT_EQ(Codec::read(strict::Json("barHidden")), IneligibilityReason::barHidden);
    // The number 4 is the index of barHidden, yet it is refused: only the string form counts in
    // JSON.
    for (const strict::Json& other : {strict::Json("BarHidden"), strict::Json(""), strict::Json(4), strict::Json(nullptr)})
        EXPECT_THROW(Codec::read(other), DecodeError) << other.dump();
    const strict::Json object{{"reason", "capped"}};
    EXPECT_EQ(strict::required<IneligibilityReason>(object, "reason"), IneligibilityReason::capped);
}

TEST(SharedModel, EventNamesOnTheWire)
{
    const QStringList raw{"app_launched", "impression_start", "impression_complete", "impression_void",
                          "bar_click", "sponsor_click", "snooze", "resume", "disable",
                          "presentation_start", "presentation_end", "activity_hour", "update_consent"};
    for (int i = 0; i < raw.size(); ++i)
        EXPECT_EQ(rawValue(EventName(i)), raw[i]);
}

TEST(SharedModel, BarStateEquality)
{
    Ad ad;
    ad.id = "ad-1";
    ad.clickURL = QUrl("https://lumen.example");
    Ad renamed = ad;
    renamed.sponsorName = "Otro";
    const QDateTime noon(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);

    EXPECT_EQ(BarState::sponsor(ad, 0.5), BarState::sponsor(ad, 0.5));
    // Progress is compared exactly, with no tolerance, so even a tiny step makes a different
    // state.
    EXPECT_NE(BarState::sponsor(ad, 0.5), BarState::sponsor(ad, 0.5000001));
    EXPECT_NE(BarState::sponsor(ad, 0.5), BarState::sponsor(renamed, 0.5));
    EXPECT_EQ(BarState::snoozed(std::nullopt), BarState::snoozed(std::nullopt));
    EXPECT_NE(BarState::snoozed(std::nullopt), BarState::snoozed(noon));
    // 12:00 UTC and 13:00 at an offset of 3600 s are one instant, which is what QDateTime
    // compares.
    EXPECT_EQ(BarState::capped(noon), BarState::capped(noon.toTimeZone(QTimeZone(3600))));
    EXPECT_NE(BarState::noActivity(IneligibilityReason::idle), BarState::noActivity(IneligibilityReason::barHidden));
    EXPECT_NE(BarState::offline(), BarState::sharing());
    EXPECT_EQ(BarState(), BarState::connecting());

    const BarState running = BarState::sponsor(ad, 0.25);
    EXPECT_EQ(running.kind(), BarState::Kind::sponsor);
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(running.asSponsor(), nullptr);
    EXPECT_EQ(running.asSponsor()->progress, 0.25);
    EXPECT_EQ(running.asCapped(), nullptr);
}
