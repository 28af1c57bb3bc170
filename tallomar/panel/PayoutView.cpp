#include "tallomar/panel/PayoutView.h"

#include "tallomar/panel/AsCurrency.h"
#include "tallomar/panel/PayoutRing.h"
#include "tallomar/shell/Theme.h"
#include "ui/Fonts.h"

#include <QFontMetricsF>

namespace tallomar {

using namespace ui;

namespace {

const Font lineFont{12.5};

View line(const QString& content, Weight weight, const QColor& color)
{
    return text(content, TextStyle{.font = {lineFont.size, weight}, .color = color});
}

// Text is measured without its trailing spaces, so the blank after "Te faltan" is a gap.
double spaceWidth()
{
    return QFontMetricsF(Fonts::referenceFont(lineFont)).horizontalAdvance(QLatin1Char(' ')) * lineFont.size /
           Fonts::referenceSize;
}

View muted(const QString& content) { return line(content, Weight::regular, Theme::muted()); }
View strong(const QString& content) { return line(content, Weight::semibold, Theme::text()); }

} // namespace

View PayoutView::body() const
{
    View first, second;
    PayoutRing ring{1, PayoutRing::Glyph::check};
    switch (state.kind()) {
    case PayoutState::Kind::remaining:
        first = hstack({muted(QStringLiteral("Te faltan")), strong(asCurrency(state.remainingDollars()))}, spaceWidth())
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
    return button(row, openPayouts, Shape::rectangle(), canPayOut && openPayouts).help(tip);
}

} // namespace tallomar
