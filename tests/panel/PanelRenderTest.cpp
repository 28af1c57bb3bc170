// The earnings block and the action bar, drawn in a panel and checked for what a reader of
// their sheets would look for; scripts/render writes the sheets.

#include "tallomar/core/Assets.h"
#include "tallomar/core/Theme.h"
#include "tallomar/panel/ActionBar.h"
#include "tallomar/panel/AsCurrency.h"
#include "tallomar/panel/ExpiryStripView.h"
#include "tallomar/panel/PayoutView.h"
#include "tallomar/panel/ReconnectRowView.h"
#include "tallomar/panel/WeekChart.h"
#include "tallomar/panel/WeekLabels.h"

#include "ui/Layout.h"

#include "menubar/PixelSamples.h"
#include "support/DrawnSheet.h"

#include <gtest/gtest.h>

using namespace tallomar;
using namespace ui;
using testing_support::DrawnView;

namespace {

// The text itself is upper-cased, not just its look, so the laid-out tree reads "TU BALANCE".
View caption(const QString& content)
{
    return text(content.toUpper(), TextStyle{.font = {10.5, Weight::semibold, 0.63}, .color = Theme::muted()});
}

// The order matters: the frame first stretches the content to the full width, then the divider is
// laid over the result, so the line runs from edge to edge. As an overlay it adds no height to the
// section.
View section(const View& content, double top, double bottom)
{
    return content.padding(Insets{top, 14, bottom, 14})
        .frame(FrameBounds{.maxWidth = Proposal::infinity, .alignment = Alignment::leading()})
        .overlay(fill(Theme::divider()).frame(std::nullopt, 1), Alignment::bottom());
}

View balance(double dollars, PayoutState state, Assets& assets, std::optional<ReconnectRow> row)
{
    // mid(3) drops the "US$" that asCurrency puts in front, so that it can be set again smaller
    // and muted: "US$10.00" becomes "US$" and "10.00". Both parts stay one text, which shrinks as
    // a whole.
    const View amount = text({{QStringLiteral("US$"), TextStyle{.font = {22, Weight::medium, -0.22}, .color = Theme::muted()}},
                              {asCurrency(dollars).mid(3), TextStyle{.font = {40, Weight::semibold, -1}, .color = Theme::text()}}});
    // The ring's progress is the share of the 10 dollar minimum, capped at full: 3.4567 gives
    // about 0.35, and 12.5 gives 1.
    std::vector<View> rows{caption(QStringLiteral("Tu balance")).frame(std::nullopt, 18),
                           hstack({amount, spacer(8), PayoutView{state, std::min(dollars / 10, 1.0), [] {}}.body()}).frame(std::nullopt, 48)};
    if (row)
        rows.push_back(ReconnectRowView{*row, [] {}, [] {}, [] {}, QColor("#E6E9F0"), assets}.body());
    return section(vstack(rows, 10, HAlign::leading), 16, 18);
}

// One value per day, oldest first, the last one being today's.
View week(const std::vector<double>& values, const QTimeZone& zone)
{
    // A fixed noon in a given zone keeps the labels the same whatever day or place the test runs
    // in.
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0), zone);
    std::vector<QDateTime> dates;
    double total = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        // The casts keep the subtraction signed. With seven values, i = 0 gives 6 days back (10
        // December) and i = 6 gives today. startOfDay also copes with days that have no midnight.
        dates.push_back(now.date().addDays(qint64(i) - qint64(values.size()) + 1).startOfDay(zone));
        total += values[i];
    }
    // back() must not be called on an empty list, hence the 0.
    const QString today = asCurrency(values.empty() ? 0 : values.back());
    const View header = hstack({caption(QStringLiteral("Últimos 7 días")), spacer(),
                                text(asCurrency(total), TextStyle{.font = {12.5, Weight::semibold}, .color = Theme::text()})})
                            .frame(std::nullopt, 20, Alignment::top());
    // 320 is the room in the section: the 348 column less 14 on each side. Chart and labels take
    // the same width so that each label stands under its day.
    return section(vstack({header, vstack({WeekChart{values, today, 320, 14, 55, 16}.body(), WeekLabels{dates, 320, now, zone}.body()},
                                          8, HAlign::leading)},
                          0, HAlign::leading),
                   16, 14);
}

// The 6 at each side leave a column of 348. The background comes after the padding and the frame,
// so it covers the margins too, where checkPanel samples it.
View panel(std::vector<View> blocks)
{
    return vstack(std::move(blocks), 0).padding(Insets{6, 6, 8, 6}).frame(360, std::nullopt).background(fill(Theme::panel()));
}

// What a reader looks for in a panel's sheet: 360 wide on the panel's colour, every text inside
// the room its strip or section leaves (at least 10 in from the panel's 348-point column) and on
// one line, whole unless it is one of the `fitted` texts, which may shrink or be cut to fit.
// Then the sheet.
void checkPanel(const DrawnView& drawn, const QStringList& fitted, const QString& name)
{
    const QRectF whole = drawn.placed.rect;
    EXPECT_EQ(whole.width(), 360);
    EXPECT_TRUE(closeColors(colorAt(drawn.picture, 3, 3), Theme::panel()));
    // In a panel 360 wide the texts must lie between x = 16 and x = 346.
    EXPECT_TRUE(testing_support::textsInside(drawn.texts, whole.adjusted(6 + 10, 6, -6 - 8, -8)));
    for (const auto& text : drawn.texts) {
        EXPECT_TRUE(testing_support::unwrapped(text));
        // Fitted texts are matched by their exact words, so the caller passes the very strings it
        // put in the views.
        if (!fitted.contains(text.text)) {
            EXPECT_TRUE(testing_support::wholeOnOneLine(text));
        }
    }
    testing_support::keepSheet(drawn.picture, name);
}

} // namespace

TEST(PanelRender, EarningsBlock)
{
    Assets assets(TALLOMAR_RESOURCES);
    const QTimeZone zone("America/Mexico_City");
    const QString soon = QStringLiteral("Tu sesión en esta Mac vence en 3 días.");
    const QString early = QStringLiteral("Tu sesión en esta Mac vence mañana por la mañana temprano.");
    const View strip = ExpiryStripView{{soon, false}, [] {}, assets}.body();
    const View opening = ExpiryStripView{{early, true}, [] {}, assets}.body();
    // Each strip is first laid out alone: it must come to 348 × 40 by itself, whether or not a
    // connection is opening.
    for (const View& each : {strip, opening}) {
        const DrawnView drawn(each);
        EXPECT_EQ(drawn.placed.rect.size(), QSizeF(348, 40));
        EXPECT_TRUE(closeColors(colorAt(drawn.picture, 344, 4), Theme::warn()));
    }
    // The sections cover the payout states and reconnect rows side by side. In the first two
    // balances the amount and the remainder add up to 10. The weeks include a negative day, a week
    // of zeros and a single day, the cases where a chart's scale has least to go on.
    checkPanel(DrawnView(panel({strip, balance(3.4567, PayoutState::remaining(6.5433), assets, ReconnectRow::waiting),
                                week({0.42, 0.8, 0.15, 0, 1.2, 0.64, 0.9}, zone), opening,
                                balance(0.5, PayoutState::remaining(9.5), assets, ReconnectRow::failed),
                                week({0.3, 1.1, -0.2, 0.5, 0.2, 0.7, 1.6}, zone), balance(10, PayoutState::reachedOff(), assets, std::nullopt),
                                week({0, 0, 0, 0, 0, 0, 0}, zone), balance(12.5, PayoutState::reachedOn(), assets, std::nullopt),
                                week({0.7}, zone)})),
               {soon, early}, QStringLiteral("panel-earnings.png"));
}

TEST(PanelRender, ActionBar)
{
    // No text is named as fitted, so all of the bar's labels must be whole in both of its states.
    checkPanel(DrawnView(panel({ActionBar{true, [] {}, [] {}, [] {}}.body(), ActionBar{false, [] {}, [] {}, [] {}}.body()})), {},
               QStringLiteral("panel-action-bar.png"));
}
