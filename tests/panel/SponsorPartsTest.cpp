/*
 * Checks the parts a sponsor's card is made of, from the colours read out of an ad's hex strings
 * to the painted surface with its progress bar. The colour, line height and description tests call
 * the code directly, measuring views in a layout of their own. The surface tests draw through the
 * fixture and read pixels back. There the expected colours are built by laying translucent inks
 * over the surface in painting order, so a layer moved or lost shows as a wrong colour.
 */
#include "tallomar/core/LineHeight.h"
#include "tallomar/core/WithOpacity.h"
#include "tallomar/panel/SponsorCardColors.h"
#include "tallomar/panel/SponsorDescription.h"
#include "tallomar/panel/SponsorSurface.h"

#include "ui/Fonts.h"

#include "CardFixture.h"

#include <cmath>

using namespace tallomar;

namespace {

// Leaves bgHex, titleHex and body unset here, so a test that needs one of those fallbacks sets it
// itself.
Ad darkAd()
{
    Ad ad;
    ad.id = "ad-1";
    ad.sponsorName = "Cafetería Norte";
    ad.tagline = "Café de especialidad";
    ad.accentHex = "#C0392B";
    ad.windowBgHex = "#1E2A44";
    ad.windowTitleHex = "#FFD400";
    return ad;
}

QSizeF measured(const ui::View& view, std::optional<double> width = std::nullopt)
{
    ui::Layout layout;
    return layout.size(view, ui::Proposal{width, std::nullopt});
}

} // namespace

TEST(SponsorCardColors, WindowColoursFallBackToThePillsOnes)
{
    struct Case {
        const char* name;
        std::function<void(Ad&)> change;
        QColor surface, title, buttonText;
    } cases[] = {
        {"window colours", [](Ad&) {}, QColor("#1E2A44"), QColor("#FFD400"), Qt::white},
        {"three digits are not a colour",
         [](Ad& ad) {
             // QColor itself would read three digits as white; the expected #102030 shows that the
             // ad's colours are held to a stricter form and the next field is tried.
             ad.windowBgHex = "#FFF";
             ad.bgHex = "#102030";
         },
         QColor("#102030"), QColor("#FFD400"), Qt::white},
        {"no background falls back to the accent", [](Ad& ad) { ad.windowBgHex.reset(); }, QColor("#C0392B"), QColor("#FFD400"), Qt::white},
        {"an empty background is read leniently",
         [](Ad& ad) {
             ad.windowBgHex.reset();
             ad.bgHex = "";
         },
         QColor::fromRgbF(0.1f, 0.3f, 0.6f), QColor("#FFD400"), Qt::white},
        {"the button ink follows the pill's title",
         [](Ad& ad) {
             // The button ink comes from titleHex, not from the window's title: in the other rows
             // the title is yellow while the ink stays white.
             ad.windowTitleHex = "nope";
             ad.titleHex = "#00FF00";
         },
         QColor("#1E2A44"), QColor("#00FF00"), QColor("#00FF00")},
    };
    for (const Case& c : cases) {
        Ad ad = darkAd();
        c.change(ad);
        EXPECT_EQ(SponsorCardColors::surface(ad), c.surface) << c.name;
        EXPECT_EQ(SponsorCardColors::title(ad), c.title) << c.name;
        EXPECT_EQ(SponsorCardColors::buttonText(ad), c.buttonText) << c.name;
    }
}

TEST(LineHeight, LinesStandTheWantedHeightApartAndNeverCloser)
{
    const auto height = [](const ui::Font& font, double wanted, std::optional<double> width) {
        return measured(ui::text("Cafetería Norte de la Esquina", lineHeight({.font = font}, wanted, font)), width).height();
    };
    const ui::Font name{15, ui::Weight::semibold};
    EXPECT_DOUBLE_EQ(height(name, 20, std::nullopt), 20);
    // At 120 points the name breaks into two lines, and 2 * 20 = 40: the wanted height counts for
    // the outer lines too, not just between them.
    EXPECT_DOUBLE_EQ(height(name, 20, 120), 40);
    // The full card's name asks for less than the font's own line height: it keeps its own.
    const ui::Font large{22, ui::Weight::semibold};
    // Guards the premise: were the font's own line not taller than 26, the next expectation would
    // prove nothing about keeping it.
    ASSERT_GT(ui::Fonts::lineHeight(large), 26);
    EXPECT_DOUBLE_EQ(height(large, 26, std::nullopt), ui::Fonts::lineHeight(large));
    EXPECT_DOUBLE_EQ(height(name, std::nan(""), std::nullopt), ui::Fonts::lineHeight(name));
}

TEST(SponsorDescription, WrapsTheBodyOrElseTheTagline)
{
    Ad ad = darkAd();
    EXPECT_EQ(SponsorDescription::text(ad), "Café de especialidad");
    ad.body = "";
    EXPECT_EQ(SponsorDescription::text(ad), "");
    ad.body = "Tostamos cada semana granos de pequeños productores y los servimos en tres barrios.";
    // The layout offers 348, so a width of 146 shows that the view holds to the width it was
    // given.
    const QSizeF size = measured(SponsorDescription{ad, 146, 1}.body(), 348);
    EXPECT_EQ(size.width(), 146);
    EXPECT_GE(size.height(), 3 * 18);
    EXPECT_EQ(std::fmod(size.height(), 18), 0);
}

TEST_F(CardFixture, SurfaceShowsTheImpressionAlongItsBottom)
{
    const Ad ad = darkAd();
    const QColor surface("#1E2A44");
    const QColor title("#FFD400");
    const QColor border = QColor::fromRgbF(1, 1, 1, 0.1f);
    // The row sampled at 99.5 of 100 lies under the border as well, so the ink goes over the
    // surface first and the white border over both.
    const QColor track = composed(border, composed(withOpacity(title, 0.2), surface));
    const QColor bar = composed(border, composed(withOpacity(title, 0.92), surface));
    for (double progress : {0.0, 0.5, 1.0}) {
        show([&](ui::Context& context) {
            // A scope of its own for each value makes the bar start there. In a shared one it
            // would still be moving from the previous value when the picture is taken.
            ui::Context scoped = context.scope(QString::number(progress));
            return ui::View().frame(348, 100).with(sponsorSurface(scoped, ad, 12, progress));
        });
        const QImage image = picture();
        EXPECT_TRUE(closeColors(colorAt(image, 174, 50), surface));
        // Half of 348 is 174, so at 0.5 the bar covers x = 80 and leaves 260 to the track.
        EXPECT_TRUE(closeColors(colorAt(image, 80, 99.5), progress > 0 ? bar : track)) << progress;
        EXPECT_TRUE(closeColors(colorAt(image, 260, 99.5), progress == 1 ? bar : track)) << progress;
    }

    show([&](ui::Context& context) { return ui::View().frame(348, 100).with(sponsorSurface(context, ad, 12)); });
    EXPECT_TRUE(closeColors(colorAt(picture(), 174, 99.5), composed(border, surface)));
}

TEST_F(CardFixture, SurfaceBarMovesLinearlyOverASecond)
{
    double progress = 0.2;
    show([&](ui::Context& context) { return ui::View().frame(100, 40).with(sponsorSurface(context, darkAd(), 12, progress)); });
    // The view reads progress by reference, so the refresh rebuilds it with the new value, in the
    // same scope, and the bar moves instead of jumping.
    progress = 0.8;
    host.refresh();
    QCoreApplication::sendPostedEvents();
    advance(0.5);
    const QImage image = picture();
    // The edge stands at 0.5 of the width.
    EXPECT_GT(colorAt(image, 48, 39.5).red(), 200);
    // Red tells bar from track: about 239 where the yellow ink stands at 0.92 under the border,
    // about 93 where it stands at 0.2.
    EXPECT_LT(colorAt(image, 52, 39.5).red(), 200);
    advance(0.5);
    // After the whole second the edge is at 80, and the host must stop asking for frames.
    EXPECT_GT(colorAt(picture(), 78, 39.5).red(), 200);
    EXPECT_FALSE(host.isWaitingForFrame());
}

TEST_F(CardFixture, SurfaceLightnessFollowsItsFill)
{
    // The white passed last takes the place of the ad's dark surface, and a progress of 1 brings
    // the bar under the sample at x = 50.
    show([&](ui::Context& context) {
        return ui::View().frame(100, 40).with(sponsorSurface(context, darkAd(), 12, 1.0, QColor(Qt::white)));
    });
    const QImage image = picture();
    // Dark border, strong highlight and a bar of the title ink at full strength.
    EXPECT_TRUE(closeColors(colorAt(image, 0.25, 20), composed(QColor::fromRgbF(0, 0, 0, 0.06f), Qt::white)));
    EXPECT_TRUE(closeColors(colorAt(image, 50, 39.75), composed(QColor::fromRgbF(0, 0, 0, 0.06f), QColor("#FFD400"))));
}
