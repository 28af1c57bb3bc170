/*
 * Checks the payout ring by its pixels and the payout, expiry and reconnect rows by the clicks
 * they take. The ring is rendered to an image and its opacity read at chosen angles. The rows are
 * laid out in a given rect without a host, and `click` finds the button at a point and runs its
 * action, which the tests count or record. A laid-out tree points into the view it came from, so
 * each view is kept in a named variable for as long as its tree is used.
 */
#include "tallomar/panel/ExpiryStripView.h"
#include "tallomar/core/Assets.h"
#include "tallomar/panel/PayoutRing.h"
#include "tallomar/panel/PayoutView.h"
#include "tallomar/panel/ReconnectRowView.h"

#include "ui/Layout.h"
#include "ui/Node.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

using namespace tallomar;

namespace {

// Pixels per point in the rendered ring.
constexpr double scale = 4;

// Opacity on the ring's circle (radius 19 about the centre of the 44 square), `degrees`
// clockwise from 12 o'clock.
int alphaOnRing(const QImage& image, double degrees)
{
    // Zero is at the top and y grows downwards, so x takes the sine and y the negative cosine: 90
    // degrees gives the point (41, 22), read at pixel (164, 88).
    const double radians = degrees * M_PI / 180;
    const QPointF at(22 + 19 * std::sin(radians), 22 - 19 * std::cos(radians));
    return image.pixelColor(int(at.x() * scale), int(at.y() * scale)).alpha();
}

// Clicks at `point` as the host would; whether a button took it. The laid-out tree points
// into its view, which must still be alive.
bool click(const ui::Placed& placed, QPointF point)
{
    const ui::Placed* target = placed.buttonAt(point);
    if (!target)
        return false;
    target->node->button()->action();
    return true;
}

} // namespace

TEST(PayoutRing, SweepsClockwiseFromTwelveByProgress)
{
    struct Case {
        double progress;
        std::vector<double> filled;
        std::vector<double> trackOnly;
    };
    const Case cases[] = {
        {0, {0}, {20, 90, 180, 270, 340}}, // a round dot at the top
        {0.5, {10, 90, 170}, {190, 270, 350}},
        {1.7, {0, 90, 180, 270, 350}, {}},
    };
    // Half progress fills 0 to 180 degrees. Its samples stay 10 degrees off both ends, about 3
    // points along the circle, because the round caps reach past them. A progress of 1.7 must look
    // like a full ring.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        const QImage image = ui::render(PayoutRing{c.progress, PayoutRing::Glyph::lock}.body(), {44, 44}, scale);
        for (double degrees : c.filled)
            EXPECT_EQ(alphaOnRing(image, degrees), 255) << degrees;
        for (double degrees : c.trackOnly) {
            const int alpha = alphaOnRing(image, degrees);
            EXPECT_GT(alpha, 10) << degrees; // the faint track
            EXPECT_LT(alpha, 40) << degrees;
        }
    }
}

// Two things are needed: a state of reachedOn and a function to call. With either one lacking, the
// row must not take the click at all.
TEST(PayoutView, OpensPayoutsOnlyOnceTheyCanBeMade)
{
    const QString minimum = QStringLiteral("El mínimo para retirar es US$10.00.");
    struct Case {
        PayoutState state;
        bool withDashboard;
        bool opens;
        QString tooltip;
    };
    const Case cases[] = {
        {PayoutState::remaining(9.5), true, false, minimum},
        {PayoutState::reachedOff(), true, false, minimum},
        {PayoutState::reachedOn(), true, true, "Los retiros se hacen en tu Dashboard."},
        {PayoutState::reachedOn(), false, false, "Los retiros se hacen en tu Dashboard."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tooltip.toStdString() + (c.withDashboard ? " with" : " without") + " dashboard");
        int opened = 0;
        std::function<void()> open;
        // Without a dashboard `open` stays an empty std::function, and the row must then offer no
        // button.
        if (c.withDashboard)
            open = [&] { ++opened; };
        const ui::View row = PayoutView{c.state, 0.5, open}.body();
        ui::Layout layout;
        const ui::Placed placed = layout.place(row, QRectF(0, 0, 200, 60));
        const QPointF middle = placed.rect.center();
        EXPECT_EQ(click(placed, middle), c.opens);
        EXPECT_EQ(opened, c.opens ? 1 : 0);
        // The tooltip is there even when the row cannot be clicked, as that is when it tells the
        // reader about the minimum.
        EXPECT_EQ(placed.tooltipAt(middle), c.tooltip);
    }
}

TEST(ExpiryStripView, ReconnectsUnlessAConnectionIsOpening)
{
    // An empty folder, so the sizes and click points below must hold without any artwork.
    QTemporaryDir noArtwork;
    Assets assets(noArtwork.path());
    for (bool opening : {false, true}) {
        SCOPED_TRACE(opening);
        int reconnects = 0;
        const ExpiryStripView strip{{QStringLiteral("Tu sesión vence en 3 días."), opening}, [&] { ++reconnects; }, assets};
        const ui::View view = strip.body();
        ui::Layout layout;
        const ui::Placed placed = layout.place(view, QRectF(0, 0, 348, 40));
        EXPECT_EQ(placed.extent().size(), QSizeF(348, 40));
        // The button's middle: 8 from the right edge, 87 wide.
        EXPECT_EQ(click(placed, {348 - 8 - 43.5, 20}), !opening);
        // While a connection is opening, the strip keeps its size but its button takes no click,
        // so a second connection cannot be started from it.
        EXPECT_EQ(reconnects, opening ? 0 : 1);
    }
}

TEST(ReconnectRowView, WaitingRowButtonsFillItsWidth)
{
    QTemporaryDir noArtwork;
    Assets assets(noArtwork.path());
    std::vector<QString> calls;
    // `name` is copied into the returned function because it is a parameter, gone once `record`
    // returns; `calls` outlives them all and is held by reference.
    const auto record = [&](const char* name) { return [&calls, name] { calls.push_back(name); }; };
    const auto row = [&](ReconnectRow kind) {
        return ReconnectRowView{kind, record("cancel"), record("reopen"), record("retry"), Qt::white, assets}.body();
    };
    const ui::View waitingRow = row(ReconnectRow::waiting);
    const ui::View failedRow = row(ReconnectRow::failed);
    ui::Layout layout;
    const ui::Placed waiting = layout.place(waitingRow, QRectF(0, 0, 320, 56));
    EXPECT_EQ(waiting.rect.size(), QSizeF(320, 56));
    // Two equal buttons with 8 between them share 320, so each is 156 wide and their middles are
    // at 78 and 242. A click at 160 falls in the gap, which runs from 156 to 164.
    EXPECT_TRUE(click(waiting, {78, 42}));
    EXPECT_TRUE(click(waiting, {320 - 78, 42}));
    EXPECT_FALSE(click(waiting, {160, 42})); // the 8 between them
    const ui::Placed failed = layout.place(failedRow, QRectF(0, 0, 320, 28));
    EXPECT_TRUE(click(failed, {320 - 61, 14}));
    // The order shows which button is which: cancel on the left, reopen on the right, then the
    // failed row's retry.
    EXPECT_EQ(calls, (std::vector<QString>{"cancel", "reopen", "retry"}));
}
