#include "tallomar/menubar/ImageCache.h"
#include "tallomar/core/Theme.h"
#include "tallomar/menubar/views/LogoView.h"

#include "PixelSamples.h"
#include "SampleAd.h"
#include "ViewFrames.h"

#include <QBuffer>

using namespace tallomar;

namespace {

constexpr double side = 40;

QByteArray bluePicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// A cache whose downloads answer at once from a table of addresses; others fail.
struct Downloads {
    QHash<QUrl, QByteArray> served;
    int fetches = 0;
    ImageCache cache{[this](const QUrl& url, auto done) {
        ++fetches;
        done(served.contains(url) ? std::optional<QByteArray>(served.value(url)) : std::nullopt);
    }};
};

Ad darkAd()
{
    return sampleAd("lumbre", "", {.accent = "#E0B0FF", .background = "#202020"});
}

QImage tile(const LogoView& logo, double scale = 2)
{
    ViewFrames frames;
    frames.environment.displayScale = scale;
    return frames.render([&](ui::Context& context) { return logo.body(context); }, {logo.size, logo.artworkHeight.value_or(logo.size)});
}

int pixelsOf(const QImage& image, const QColor& color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += closeColors(image.pixelColor(x, y), color, 10) ? 1 : 0;
    return count;
}

} // namespace

TEST(LogoView, RemoteLogoFittedInsideItsInset)
{
    Downloads downloads;
    const QUrl address("https://cdn.example/logo.png");
    downloads.served.insert(address, bluePicture({100, 100}));
    Ad ad = darkAd();
    ad.logoURL = address;
    ad.symbolName = "bolt.fill";

    const QImage inset = tile(LogoView{.ad = ad, .size = side, .images = &downloads.cache});
    EXPECT_TRUE(closeColors(colorAt(inset, 20, 20), Qt::blue));
    EXPECT_TRUE(closeColors(colorAt(inset, 20, 40 * 0.12 + 0.5), Qt::blue));
    EXPECT_TRUE(closeColors(colorAt(inset, 20, 40 * 0.12 - 1), Qt::white));

    // A taller tile: no inset, the square logo fitted to the width and centred.
    const QImage tall = tile(LogoView{.ad = ad, .size = side, .artworkHeight = 60, .images = &downloads.cache});
    EXPECT_TRUE(closeColors(colorAt(tall, 0.5, 30), Qt::blue));
    EXPECT_TRUE(closeColors(colorAt(tall, 20, 9), Qt::white));
    EXPECT_TRUE(closeColors(colorAt(tall, 20, 11), Qt::blue));
    EXPECT_EQ(downloads.fetches, 1);
}

// Without a logo: the symbol, else the first letter; both in the accent on a white tile whose
// sponsor background is dark.
TEST(LogoView, SymbolThenFirstLetter)
{
    Downloads downloads;
    Ad withSymbol = darkAd();
    withSymbol.logoURL = QUrl("https://cdn.example/missing.png");
    withSymbol.symbolName = "bolt.fill";
    const QImage symbol = tile(LogoView{.ad = withSymbol, .size = side, .images = &downloads.cache});
    EXPECT_GT(pixelsOf(symbol, QColor("#E0B0FF")), 100);
    EXPECT_TRUE(closeColors(colorAt(symbol, 2, 20), Qt::white));
    // The failed logo is not fetched again when a tile with it comes on screen anew.
    tile(LogoView{.ad = withSymbol, .size = side, .images = &downloads.cache});
    EXPECT_EQ(downloads.fetches, 1);

    Ad unknownSymbol = darkAd();
    unknownSymbol.symbolName = "no.such.symbol";
    const QImage letter = tile(LogoView{.ad = unknownSymbol, .size = side});
    EXPECT_GT(pixelsOf(letter, QColor("#E0B0FF")), 100);
    Ad capital = darkAd();
    capital.sponsorName = "L";
    EXPECT_EQ(letter, tile(LogoView{.ad = capital, .size = side}));
}

// The first user-perceived character, with its combining mark, not the first code unit.
TEST(LogoView, FirstLetterIsAWholeGrapheme)
{
    const auto letterTile = [](const QString& name) {
        Ad ad = darkAd();
        ad.sponsorName = name;
        return tile(LogoView{.ad = ad, .size = side, .inverted = true}, 4);
    };
    const QImage accented = letterTile(QStringLiteral("e\u0301clair"));
    EXPECT_EQ(accented, letterTile(QStringLiteral("E\u0301")));
    EXPECT_NE(accented, letterTile(QStringLiteral("E")));
    // Inverted: the sponsor's background, the letter in its title colour (white without one).
    EXPECT_TRUE(closeColors(colorAt(accented, 2, 20), QColor("#202020")));
    EXPECT_GT(pixelsOf(accented, Qt::white), 100);
}

TEST(LogoView, InkOnAWhiteTile)
{
    Ad lightBackground = darkAd();
    lightBackground.bgHex = "#F4F1EA";
    EXPECT_EQ((LogoView{.ad = lightBackground}.foreground()), Theme::lightInk());
    EXPECT_EQ((LogoView{.ad = darkAd()}.foreground()), QColor("#E0B0FF"));
    EXPECT_EQ((LogoView{.ad = darkAd(), .cardColor = QColor("#FAFAFA")}.foreground()), Theme::lightInk());
    EXPECT_EQ((LogoView{.ad = darkAd(), .cardColor = QColor("#123456")}.foreground()), QColor("#123456"));
}
