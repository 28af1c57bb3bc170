/*
 * Draws sponsor cards in a host and checks single pixels, clicks and the measured size of the
 * sponsor's name. Downloads are held back: the image cache's fetch only queues its callback, and
 * deliver() answers the queue, so a test can look at the card before, during and after a picture's
 * arrival. The cache's changed signal makes the host redraw, and time moves only when a test
 * advances it.
 */
#include "tallomar/menubar/ImageCache.h"
#include "tallomar/core/WithOpacity.h"
#include "tallomar/panel/SponsorCard.h"
#include "tallomar/panel/SponsorName.h"

#include "CardFixture.h"

#include <QBuffer>

using namespace tallomar;

namespace {

// Shared by the ad and by the test that loads the picture ahead, so that the card finds it in the
// cache.
const QUrl pictureURL("https://media.example.com/tall.png");

// Encodes a real PNG in memory, since the cache is fed the bytes of a download and not an image.
QByteArray png(QSize size, const QColor& color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

Ad sponsorAd(bool withPicture)
{
    Ad ad;
    ad.id = "ad-7";
    ad.sponsorName = "Librería del Puerto";
    ad.tagline = "Libros nuevos y usados";
    ad.accentHex = "#2E86DE";
    ad.windowBgHex = "#14213D";
    ad.windowTitleHex = "#FCA311";
    // Without a picture the media stays unset, which is a different case from a picture that fails
    // to load.
    if (withPicture) {
        ad.media.emplace();
        ad.media->kind = "image";
        ad.media->url = pictureURL;
    }
    return ad;
}

// A sponsor card in a host whose downloads answer when the test says so.
struct SponsorCardFixture : CardFixture {
    std::vector<std::function<void(std::optional<QByteArray>)>> pending;
    ImageCache images{[this](const QUrl&, std::function<void(std::optional<QByteArray>)> done) { pending.push_back(std::move(done)); }};
    int taps = 0;

    SponsorCardFixture()
    {
        QObject::connect(&images, &ImageCache::changed, &host, [this] { host.refresh(); });
    }
    void showCard(const Ad& ad, SponsorLayout layout, double progress = 0.5)
    {
        // The body runs again on each redraw, after the caller's ad may be gone, so ad, layout and
        // progress are captured by copy.
        show([=, this](ui::Context& context) { return SponsorCard{ad, progress, layout, [this] { ++taps; }, &images}.body(context); });
    }
    void deliver(const QByteArray& bytes)
    {
        // The queue is emptied before the callbacks run, so a request made by one of them joins a
        // new list and does not disturb the loop.
        for (auto& done : std::exchange(pending, {}))
            done(bytes);
        QCoreApplication::sendPostedEvents();
    }
};

const QColor surface("#14213D");
const QColor red(Qt::red);

} // namespace

TEST_F(SponsorCardFixture, SplitCardShowsThePictureBesideTheTextAndTheProgressUnderTheTextOnly)
{
    // Loaded before the card is shown, so the first drawing already has the picture at full
    // strength.
    images.load(pictureURL);
    deliver(png({60, 80}, red));
    showCard(sponsorAd(true), SponsorLayout::tall(227));
    EXPECT_EQ(host.size(), QSize(348, 227 + 44));
    const QImage image = picture();
    EXPECT_TRUE(closeColors(colorAt(image, 260, 120), red));
    EXPECT_TRUE(closeColors(colorAt(image, 85, 200), surface));
    const QColor title("#FCA311");
    // At progress 0.5 the bar ends between x 80 and x 90: the first point has the title colour at
    // 0.92, the second the track at 0.2. Both lie on the surface, with white at 0.1 over them.
    EXPECT_TRUE(closeColors(colorAt(image, 80, 226.5), composed(withOpacity(Qt::white, 0.1), composed(withOpacity(title, 0.92), surface))));
    EXPECT_TRUE(closeColors(colorAt(image, 90, 226.5), composed(withOpacity(Qt::white, 0.1), composed(withOpacity(title, 0.2), surface))));
    // At the bar's height the picture is still red, so the bar does not run on beneath it.
    EXPECT_GT(colorAt(image, 260, 226).red(), 200);
    EXPECT_TRUE(pending.empty()); // held in memory: nothing asked again

    // Without a picture the text surface stands alone in the middle.
    showCard(sponsorAd(false), SponsorLayout::square());
    EXPECT_EQ(host.size(), QSize(348, 170 + 44));
    EXPECT_EQ(colorAt(picture(), 40, 85).alpha(), 0);
    EXPECT_TRUE(closeColors(colorAt(picture(), 174, 150), surface));
}

TEST_F(SponsorCardFixture, PictureFadesInOverThePlaceholderOnceLoaded)
{
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        reduceMotion.set(reduced);
        // A fresh address each round, so the cache holds nothing for it.
        Ad ad = sponsorAd(true);
        ad.media->url = QUrl(QStringLiteral("https://media.example.com/%1.png").arg(reduced));
        showCard(ad, SponsorLayout::square());
        ASSERT_EQ(pending.size(), 1u);
        const QColor placeholder = colorAt(picture(), 260, 85);
        // The placeholder must lean to blue, or the red of the arriving picture could not be told
        // from it.
        EXPECT_GT(placeholder.blue(), placeholder.red());

        deliver(png({100, 100}, red));
        if (!reduced) {
            // Right after delivery the fade has barely begun. Two steps of 0.125 then make 0.25
            // seconds, by which the picture is fully red; with reduced motion it must be so
            // without any step.
            EXPECT_TRUE(closeColors(colorAt(picture(), 260, 85), placeholder, 10));
            advance(0.125);
            const QColor halfway = colorAt(picture(), 260, 85);
            EXPECT_GT(halfway.red(), placeholder.red() + 40);
            EXPECT_LT(halfway.red(), 240);
            advance(0.125);
        }
        EXPECT_TRUE(closeColors(colorAt(picture(), 260, 85), red));
        // No frame may still be asked for, or the finished fade would keep the host redrawing.
        EXPECT_FALSE(host.isWaitingForFrame());
    }
}

TEST_F(SponsorCardFixture, FailedPictureLeavesThePlaceholder)
{
    showCard(sponsorAd(true), SponsorLayout::square());
    const QColor placeholder = colorAt(picture(), 260, 85);
    ASSERT_EQ(pending.size(), 1u);
    deliver(QByteArray("not a picture"));
    // A whole second is well past the 0.25 of a fade, so a late change would show.
    advance(1);
    EXPECT_TRUE(closeColors(colorAt(picture(), 260, 85), placeholder, 2));
    // The redraws after the failure must not ask for the same picture again.
    EXPECT_TRUE(pending.empty());
}

TEST_F(SponsorCardFixture, ClickAnywhereOnTheCardTapsOnce)
{
    const struct {
        SponsorLayout layout;
        bool withPicture;
        std::vector<QPointF> points;
    } cases[] = {
        {SponsorLayout::full(), false, {{10, 10}, {174, 40}, {340, 20}}},
        {SponsorLayout::tall(200), true, {{20, 20}, {300, 150}, {174, 225}, {4, 238}}},
    };
    for (const auto& c : cases) {
        showCard(sponsorAd(c.withPicture), c.layout);
        for (QPointF point : c.points) {
            taps = 0;
            click(point);
            EXPECT_EQ(taps, 1) << point.x() << ", " << point.y();
        }
        taps = 0;
        // Measured from the host's height, so the bottom edge is hit whatever the layout.
        click(QPointF(174, host.height() - 2));
        EXPECT_EQ(taps, 1);
    }
}

TEST(SponsorName, KeepsTheFirstCharactersAndWrapsWithinItsWidth)
{
    Ad ad = sponsorAd(false);
    ad.sponsorName = "Distribuidora de Café Andino";
    // The name has 28 characters and is cut after 26, in the middle of the last word.
    EXPECT_EQ(SponsorName::text(ad), "Distribuidora de Café Andi");
    ad.sponsorName = "Señor Café 👩‍👩‍👧‍👦 y compañía de barrio";
    // The family emoji is one character to a reader but eleven UTF-16 units, so the limit has to
    // count graphemes; counting units would cut the name sooner.
    EXPECT_EQ(graphemeCount(SponsorName::text(ad)), 26);

    const auto measured = [](const ui::View& view) { return ui::Layout().size(view, {}); };
    // The width comes out as the 146 given, and the height of 40 is twice the 20 given.
    EXPECT_EQ(measured(SponsorName{ad, 15, 20, 146}.body()), QSizeF(146, 40));
    const QSizeF full = measured(SponsorName{ad, 22, 26, 256}.body());
    EXPECT_EQ(full.width(), 256);
    EXPECT_GT(full.height(), 52);
}
