#include "tallomar/panel/BarFullCard.h"
#include "tallomar/core/Assets.h"
#include "tallomar/panel/PreparingCard.h"

#include "CardFixture.h"

#include <QTemporaryDir>
#include <cmath>

using namespace tallomar;

namespace {

struct BarFullCards : CardFixture {
    Assets assets{TALLOMAR_RESOURCES};
    int opened = 0;

    void showCard(BarFullKind kind, Assets* artwork)
    {
        show([this, kind, artwork](ui::Context& context) { return BarFullCard{kind, [this] { ++opened; }, artwork}.body(context); });
    }
};

} // namespace

TEST_F(BarFullCards, OnlyTheSettingsKindHasAButtonAndEachClickOpensTheSettingsOnce)
{
    showCard(BarFullKind::b1, &assets);
    ASSERT_EQ(host.placed().enabledButtons().size(), 1u);
    // A click lays the tree out again, so keep the button's place rather than its node.
    const QRectF button = host.placed().enabledButtons()[0]->rect;
    EXPECT_EQ(button.size(), QSizeF(316, 32));
    const int withButton = host.height();
    click(button.center());
    EXPECT_EQ(opened, 1);
    click(button.center());
    EXPECT_EQ(opened, 2);
    click(button.topLeft() - QPointF(0, 20));
    EXPECT_EQ(opened, 2);

    // Without the button the card ends 14 points below the film.
    for (BarFullKind kind : {BarFullKind::b1b, BarFullKind::b2}) {
        showCard(kind, &assets);
        EXPECT_TRUE(host.placed().enabledButtons().empty());
        EXPECT_EQ(host.height(), withButton - 14 - 32);
    }
}

TEST_F(BarFullCards, MissingArtworkKeepsTheFacesRoom)
{
    QTemporaryDir empty;
    Assets noArtwork(empty.path());
    showCard(BarFullKind::b2, &assets);
    const QSize drawn = host.size();
    showCard(BarFullKind::b2, &noArtwork);
    EXPECT_EQ(host.size(), drawn);
    show([&](ui::Context& context) { return PreparingCard{&assets}.body(context); });
    const QSize preparing = host.size();
    show([&](ui::Context& context) { return PreparingCard{&noArtwork}.body(context); });
    EXPECT_EQ(host.size(), preparing);
}

// Re-rendering the card, even for another kind, keeps the film's start; a card shown anew
// starts it over.
TEST_F(BarFullCards, TheFilmRunsOnAcrossRerendersAndStartsOverWhenShownAnew)
{
    const auto play = [this](double seconds) {
        for (int frame = 0; frame < int(std::lround(seconds * 60)); ++frame)
            advance(1.0 / 60);
    };
    // Switched over in phase 4, settled in phase 5.
    showCard(BarFullKind::b1, &assets);
    play(3.0);
    showCard(BarFullKind::b1b, &assets);
    play(0.6);
    const QImage continued = picture();

    show([](ui::Context&) { return ui::View(); });
    showCard(BarFullKind::b1b, &assets);
    EXPECT_NE(picture(), continued);
    play(3.6);
    EXPECT_EQ(picture(), continued);
}
