/*
 * Shows the dark status card and the update consent card through the fixture and checks where
 * their buttons land, what a click reports and which colours are painted. Positions come from
 * walking the tree the host has placed, so a card has to be shown before its buttons are asked
 * for. Clicks are aimed at the rectangles found that way, and the callbacks append to vectors,
 * which makes a missing or doubled report visible.
 */
#include "tallomar/panel/DarkCardView.h"
#include "tallomar/core/Theme.h"
#include "tallomar/panel/UpdateConsentCard.h"

#include "ui/Node.h"

#include "CardFixture.h"

using namespace tallomar;

namespace {

using Action = CardButton::Action;
using Style = CardButton::Style;

// The placed buttons, left to right.
void collectButtons(const ui::Placed& placed, std::vector<QRectF>& found)
{
    // A placed entry may have no node, so that is tested before the node is asked for its button.
    if (placed.node && placed.node->button())
        found.push_back(placed.rect);
    for (const ui::Placed& child : placed.children)
        collectButtons(child, found);
}

// Looks at the entry itself and then down through its children, stopping at the first match.
bool placedRect(const ui::Placed& placed, const std::function<bool(const QRectF&)>& matches)
{
    return matches(placed.rect)
        || std::any_of(placed.children.begin(), placed.children.end(), [&](const ui::Placed& child) { return placedRect(child, matches); });
}

bool placedRect(const ui::Placed& placed, const QRectF& rect)
{
    return placedRect(placed, [&](const QRectF& candidate) { return candidate == rect; });
}

std::vector<QRectF> buttonsOf(const ui::Host& host)
{
    std::vector<QRectF> found;
    collectButtons(host.placed(), found);
    return found;
}

// A compact card is still handed its buttons, so that the compact test can show they are left out.
DarkCard pausedCard(std::vector<CardButton> buttons, bool compact = false)
{
    return DarkCard{.face = Face::play,
                    .title = "En pausa",
                    .lines = {"Nada cuenta mientras tanto.", "Reanuda cuando quieras."},
                    .height = compact ? 92.0 : 230.0,
                    .buttons = std::move(buttons),
                    .compact = compact};
}

} // namespace

TEST_F(CardFixture, StatusCardButtonsShareTheRowAndReportTheirActions)
{
    std::vector<Action> performed;
    const auto onAction = [&](Action action) { performed.push_back(action); };

    show([&](ui::Context&) {
        return DarkCardView{pausedCard({{"Reanudar", Style::yellow, Action::resume}}), onAction}.body();
    });
    ASSERT_EQ(buttonsOf(host).size(), 1u);
    // One button takes the whole row: 348 less 16 at either side is 316. Its top is 230 - 20 - 32
    // = 178.
    EXPECT_EQ(buttonsOf(host)[0], QRectF(16, 178, 316, 32));

    show([&](ui::Context&) {
        return DarkCardView{pausedCard({{"Abriendo…", Style::white12, Action::reopenBrowser, false},
                                        {"Cancelar", Style::plain, Action::cancelConnect}}),
                            onAction}
            .body();
    });
    // 20 above and below the 190 points of content.
    EXPECT_EQ(host.size(), QSize(348, 230));
    const std::vector<QRectF> buttons = buttonsOf(host);
    ASSERT_EQ(buttons.size(), 2u);
    // Two buttons share the 316 less a gap of 8, (316 - 8) / 2 = 154 each, so the second starts at
    // 16 + 154 + 8 = 178.
    EXPECT_EQ(buttons[0], QRectF(16, 178, 154, 32));
    EXPECT_EQ(buttons[1], QRectF(178, 178, 154, 32));

    // The disabled one ignores the click; a plain one takes it at its edge, away from its text.
    click(buttons[0].center());
    click(buttons[1].topRight() + QPointF(-6, 6));
    // Comparing the whole list also proves that the click on the disabled button left nothing
    // behind.
    EXPECT_EQ(performed, std::vector<Action>{Action::cancelConnect});
}

TEST_F(CardFixture, CompactStatusCardIsOneRowWithoutButtons)
{
    show([&](ui::Context&) {
        return DarkCardView{pausedCard({{"Reanudar", Style::yellow, Action::resume}}, true), {}}.body();
    });
    // In a height of 92 the face of 48 is centred with (92 - 48) / 2 = 22 above it, the top
    // expected below.
    EXPECT_EQ(host.size(), QSize(348, 92));
    EXPECT_TRUE(buttonsOf(host).empty());
    // The face keeps its square without the artwork, and the title starts after it and the gap.
    EXPECT_TRUE(placedRect(host.placed(), QRectF(16, 22, 48, 48)));
    // Margin, face and gap add up to 16 + 48 + 14 = 78. The width is left open.
    EXPECT_TRUE(placedRect(host.placed(), [](const QRectF& rect) { return rect.left() == 78 && rect.height() == 22; }));
}

TEST_F(CardFixture, StatusCardButtonFillsOverTheDarkCard)
{
    // The translucent fills are worked out over this colour; a plain button has no fill, so the
    // card itself shows through, and a disabled yellow one is the same yellow at 0.55.
    const QColor card = Theme::card();
    struct Case {
        CardButton button;
        QColor fill;
    } cases[] = {
        {{"Conectar", Style::white12, Action::connect}, composed(QColor::fromRgbF(1, 1, 1, 0.12f), card)},
        {{"Cancelar", Style::plain, Action::cancelConnect}, card},
        {{"Reanudar", Style::yellow, Action::resume}, Theme::warn()},
        {{"Reanudar", Style::yellow, Action::resume, false}, composed(QColor::fromRgbF(Theme::warn().redF(), Theme::warn().greenF(), Theme::warn().blueF(), 0.55f), card)},
    };
    for (const Case& c : cases) {
        show([&](ui::Context&) { return DarkCardView{pausedCard({c.button}), {}}.body(); });
        // Inside the button, left of its centred title.
        EXPECT_TRUE(closeColors(colorAt(picture(), 30, 194), c.fill)) << c.button.title.toStdString();
    }
}

TEST_F(CardFixture, UpdateConsentButtonsAnswerOnceEach)
{
    std::vector<bool> answers;
    show([&](ui::Context&) { return UpdateConsentCard{[&](bool automatic) { answers.push_back(automatic); }}.body(); });
    // The parts add up to 238; the buttons stand above the last 24, at 238 - 24 - 32 = 182.
    EXPECT_EQ(host.size(), QSize(348, 24 + 64 + 14 + 26 + 4 + 36 + 14 + 32 + 24));
    const std::vector<QRectF> buttons = buttonsOf(host);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0], QRectF(16, 182, 154, 32));
    EXPECT_EQ(buttons[1], QRectF(178, 182, 154, 32));

    // The left button answers false and the right one true. The card stays as it is after an
    // answer, so the second click still counts.
    click(buttons[0].center());
    EXPECT_EQ(answers, std::vector<bool>{false});
    click(buttons[1].center());
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
    // Six points inside the right button's left edge and at half its height, 182 + 16.
    EXPECT_TRUE(closeColors(colorAt(picture(), 184, 198), QColor("#0A84FF")));
}
