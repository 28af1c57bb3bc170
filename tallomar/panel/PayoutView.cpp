/*
 * Maps the payout state to two lines of text, a ring and a tooltip, then wraps the row in a
 * button. The state picks everything but the arc's length, which comes from `progress` and counts
 * only while an amount remains.
 */
#include "tallomar/panel/PayoutView.h"

#include "tallomar/core/Theme.h"
#include "tallomar/panel/AsCurrency.h"
#include "tallomar/panel/PayoutRing.h"

namespace tallomar {

using namespace ui;

namespace {

TextStyle mutedStyle() { return {.font = {12.5, Weight::regular}, .color = Theme::muted()}; }
TextStyle strongStyle() { return {.font = {12.5, Weight::semibold}, .color = Theme::text()}; }

View muted(const QString& content) { return text(content, mutedStyle()); }
View strong(const QString& content) { return text(content, strongStyle()); }

} // namespace

View PayoutView::body() const
{
    View first, second;
    // A full ring with a check is the starting point; reachedOff keeps it, reachedOn swaps the
    // glyph alone, and remaining replaces the whole ring.
    PayoutRing ring{1, PayoutRing::Glyph::check};
    switch (state.kind()) {
    case PayoutState::Kind::remaining:
        // A run's trailing blank is not measured, so the blank leads the amount.
        first = text({{QStringLiteral("Te faltan"), mutedStyle()}, {" " + asCurrency(state.remainingDollars()), strongStyle()}})
                    .fixedSize();
        second = muted(QStringLiteral("para retirar"));
        ring = {progress, PayoutRing::Glyph::lock};
        break;
    case PayoutState::Kind::reachedOff:
        first = muted(QStringLiteral("Llegaste"));
        second = strong(QStringLiteral("al mínimo"));
        break;
    case PayoutState::Kind::reachedOn:
        first = muted(QStringLiteral("Ya puedes"));
        second = strong(QStringLiteral("retirar ↗"));
        ring.glyph = PayoutRing::Glyph::openLock;
        break;
    }
    const bool canPayOut = state.kind() == PayoutState::Kind::reachedOn;
    const QString tip = canPayOut ? QStringLiteral("Los retiros se hacen en tu Dashboard.")
                                  : QStringLiteral("El mínimo para retirar es ") + asCurrency(payoutMinimum) + ".";
    const View row = hstack({vstack({first, second}, 2, HAlign::trailing), ring.body()}, 10);
    // An empty `openPayouts` counts as false here, so the button is disabled rather than calling
    // an empty function. The tooltip is attached in every state, and explains the minimum until
    // payouts can be made.
    return button(row, openPayouts, Shape::rectangle(), canPayOut && openPayouts).help(tip);
}

} // namespace tallomar
