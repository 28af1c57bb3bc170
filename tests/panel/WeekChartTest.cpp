/*
 * Checks the arithmetic behind the week chart and the day names under it, without drawing
 * anything. The chart turns a list of daily values into points, and the last of them decides how
 * far the tooltip drops. The labels turn dates, a moment and a time zone into short Spanish names.
 */
#include "tallomar/panel/WeekChart.h"
#include "tallomar/panel/WeekLabels.h"

#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using tallomar::WeekChart;
using tallomar::WeekLabels;

namespace {

// With these measures the zero line is expected at 14 + 55 = 69 and the highest day at 14 + 16 =
// 30, which leaves 39 points for the values.
WeekChart chart(std::vector<double> values) { return WeekChart{std::move(values), "US$0.00", 320, 14, 55, 16}; }

} // namespace

TEST(WeekChart, PlacesDaysBetweenTheZeroLineAndThePeak)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<double> values;
        // A day stands at 69 - 39 * value / peak: 1 with a peak of 4 gives 69 - 9.75 = 59.25.
        std::vector<double> ys;
        // Follows the last point's height less 32.6, held at zero: 69 gives 36.4, 49.5 gives 16.9,
        // and 30 would give -2.6 and so gives 0.
        double drop;
        // True as soon as some day is above zero, even when today is not.
        bool pointer;
    };
    const Case cases[] = {
        {"all zero", {0, 0, 0, 0, 0, 0, 0}, {69, 69, 69, 69, 69, 69, 69}, 36.4, false},
        {"one peak", {0, 0, 3, 0, 0, 0, 0}, {69, 69, 30, 69, 69, 69, 69}, 36.4, true},
        {"highest today holds the bubble at the top", {1, 2, 3, 4}, {59.25, 49.5, 39.75, 30}, 0, true},
        {"today at zero after earning days", {2, 0}, {30, 69}, 36.4, true},
        // Below zero or not a number would leave the frame: drawn on the zero line instead.
        {"negative and unknown days", {2, -5, nan, 1}, {30, 69, 69, 49.5}, 16.9, true},
        {"only a negative day", {-3}, {69}, 36.4, false},
        {"one day", {5}, {30}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WeekChart week = chart(c.values);
        const auto points = week.points();
        ASSERT_EQ(points.size(), c.ys.size());
        for (size_t i = 0; i < points.size(); ++i) {
            // A single day would divide zero by zero; it belongs at the right edge, where today
            // stands.
            const double x = points.size() == 1 ? 320 : double(i) * 320 / double(points.size() - 1);
            EXPECT_DOUBLE_EQ(points[i].x(), x) << i;
            EXPECT_DOUBLE_EQ(points[i].y(), c.ys[i]) << i;
        }
        EXPECT_EQ(week.lastPoint(), points.back());
        EXPECT_NEAR(week.tooltipDrop(), c.drop, 1e-9);
        EXPECT_EQ(week.showsPointer(), c.pointer);
    }
}

TEST(WeekChart, WithoutDaysMarksTheZeroLineAtTheRightEdge)
{
    const WeekChart week = chart({});
    EXPECT_TRUE(week.points().empty());
    // The same answers as for a lone day on the zero line, so an empty week needs no case of its
    // own in the caller.
    EXPECT_EQ(week.lastPoint(), QPointF(320, 69));
    EXPECT_NEAR(week.tooltipDrop(), 36.4, 1e-9);
    EXPECT_FALSE(week.showsPointer());
}

TEST(WeekLabels, NamesWeekdaysInSpanishAndTodayAsHoy)
{
    const QTimeZone mexico("America/Mexico_City");
    // Midnight in the zone the labels use. Midnight UTC would still be the evening before in
    // Mexico City, and every name would be a day off.
    const auto day = [&](int d) { return QDate(2026, 12, d).startOfDay(mexico); };
    const QDateTime wednesdayMorning = QDateTime(QDate(2026, 12, 16), QTime(10, 0), mexico);
    // 05:00 UTC on Wednesday is still Tuesday evening in Mexico City.
    const QDateTime tuesdayNight = QDateTime(QDate(2026, 12, 16), QTime(5, 0), QTimeZone::utc());
    struct Case {
        const char* name;
        std::vector<QDateTime> dates;
        // An instant, whose date depends on the zone: 05:00 UTC on the 16th is 23:00 on the 15th
        // there, so day(15) is "hoy".
        QDateTime now;
        std::vector<QString> texts;
    };
    const Case cases[] = {
        {"seven days to today",
         {day(10), day(11), day(12), day(13), day(14), day(15), day(16)},
         wednesdayMorning,
         {"jue", "vie", "sáb", "dom", "lun", "mar", "hoy"}},
        {"one day", {day(16)}, wednesdayMorning, {"hoy"}},
        {"a week that ends yesterday",
         {day(9), day(10), day(11), day(12), day(13), day(14), day(15)},
         wednesdayMorning,
         {"mié", "jue", "vie", "sáb", "dom", "lun", "mar"}},
        {"today in the user's zone", {day(14), day(15)}, tuesdayNight, {"lun", "hoy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outer parentheses keep the macro from taking the commas between the braces as its
        // own.
        EXPECT_EQ((WeekLabels{c.dates, 320, c.now, mexico}.texts()), c.texts);
    }
}
