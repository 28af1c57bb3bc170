// Every card kind and layout, drawn and checked for what a reader of its sheet would look for;
// scripts/render writes the sheets.

#include "tallomar/core/Assets.h"
#include "tallomar/core/Color.h"
#include "tallomar/core/Theme.h"
#include "tallomar/menubar/ImageCache.h"
#include "tallomar/panel/BarFullCard.h"
#include "tallomar/panel/DarkCardView.h"
#include "tallomar/panel/PreparingCard.h"
#include "tallomar/panel/SponsorCard.h"
#include "tallomar/panel/SponsorDescription.h"
#include "tallomar/panel/UpdateConsentCard.h"

#include "CardFixture.h"
#include "support/DrawnSheet.h"

#include <QBuffer>
#include <QHash>
#include <QLinearGradient>

using namespace tallomar;

namespace {

using Action = CardButton::Action;
using Style = CardButton::Style;

// The picture cache below is fed bytes, not images, so each test picture is encoded first. PNG is
// lossless and keeps alpha, so the logo's transparent rim and the flat colours come back as they
// were painted.
QByteArray encoded(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A landscape of bands and a sun, so that a stretched or badly cut picture shows.
QByteArray scenery(QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor("#F6D365"));
    sky.setColorAt(1, QColor("#FDA085"));
    painter.fillRect(image.rect(), sky);
    // The sun's radius comes from the shorter side, so it is a true circle whatever the format:
    // 162 pixels in a 1600 × 900 picture, 108 in a 600 × 900 one. An oval sun on a sheet means the
    // card stretched the picture.
    const double side = std::min(size.width(), size.height());
    painter.setBrush(QColor("#FFF3B0"));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(size.width() / 2.0, size.height() * 0.4), side * 0.18, side * 0.18);
    // The ground covers the lowest 30 %, from 630 down in a picture 900 high. The sun ends above
    // it in the three sizes used here (at 522 in the wide one), so a cut through either is easy to
    // tell.
    painter.fillRect(QRectF(0, size.height() * 0.7, size.width(), size.height() * 0.3), QColor("#2D6A4F"));
    return encoded(image);
}

// A red disc inset by 10 in a transparent 120 square, with a white bar upright in its middle. The
// clear corners let the card's ground show around the logo.
QByteArray logo()
{
    QImage image(QSize(120, 120), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor("#E63946"));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(10, 10, 100, 100));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(50, 30, 20, 60));
    return encoded(image);
}

// `name` serves as both id and sponsor name. The ad has no media and no button colours; a test
// that wants them sets them on its own copy. The logo address must match the key in
// CardRenders::files, or its fetch finds nothing.
Ad baseAd(const QString& name, const QString& background, const QString& title, const QString& body)
{
    Ad ad;
    ad.id = name;
    ad.sponsorName = name;
    ad.tagline = "Solo esta semana";
    ad.accentHex = "#2E86DE";
    ad.windowBgHex = background;
    ad.windowTitleHex = title;
    // The body text takes the title's colour unless the test sets windowBodyHex afterwards, as the
    // dark ad does.
    ad.windowBodyHex = title;
    ad.body = body;
    ad.logoURL = QUrl("https://media.example.com/logo.png");
    return ad;
}

// Replaces whatever media the ad had. `name` picks the picture by address: "tall", "square" and
// "wide" have bytes in CardRenders::files, and another name gives a fetch that fails.
void givePicture(Ad& ad, const QString& name)
{
    ad.media.emplace();
    ad.media->kind = "image";
    ad.media->url = QUrl("https://media.example.com/" + name + ".png");
}

// Serves the cards' pictures from memory. `files` is declared before `images` because the fetch
// function reads it through `this`, and members are built in order of declaration.
struct CardRenders : CardFixture {
    Assets assets{TALLOMAR_RESOURCES};
    QHash<QUrl, QByteArray> files{
        {QUrl("https://media.example.com/logo.png"), logo()},
        {QUrl("https://media.example.com/tall.png"), scenery({600, 900})},
        {QUrl("https://media.example.com/square.png"), scenery({800, 800})},
        {QUrl("https://media.example.com/wide.png"), scenery({1600, 900})},
    };
    // Answers within the call, so layoutOf can ask for a picture's size straight after load(). An
    // address without an entry answers nullopt, which plays the part of a failed fetch.
    ImageCache images{[this](const QUrl& url, std::function<void(std::optional<QByteArray>)> done) {
        done(files.contains(url) ? std::optional(files.value(url)) : std::nullopt);
    }};

    // The layout the window state would choose once the picture's size is known.
    SponsorLayout layoutOf(const Ad& ad)
    {
        // Stays empty when the ad has no media, the media has no address or the fetch failed;
        // SponsorLayout::make then has to choose without a size.
        std::optional<platform::Size> size;
        if (ad.media && ad.media->url) {
            images.load(*ad.media->url);
            if (const auto pixels = images.pixelSize(*ad.media->url))
                size = platform::Size{double(pixels->width()), double(pixels->height())};
        }
        return SponsorLayout::make(ad.media, size, SponsorDescription::text(ad));
    }

    // How the card's texts may stand: each on one whole line, on one line that may shrink or be
    // cut to fit, or wrapped within the card.
    enum class Lines { whole, fitted, wrapped };

    // What a reader looks for in the card shown: its size (a height of 0 for one that follows
    // its content), every text inside it and on its lines, its ground at `groundAt`, and its
    // rounded corners cut. Then its sheet, on the panel's colour with a margin, as the dropdown
    // shows it.
    void check(const QString& name, double height, Lines lines, const QColor& ground, QPointF groundAt)
    {
        SCOPED_TRACE(name.toStdString());
        const QRectF card = host.placed().rect;
        // The dropdown is 360 wide and its column leaves 6 on each side, hence 348.
        EXPECT_EQ(card.width(), 348);
        if (height > 0) {
            EXPECT_EQ(card.height(), height);
        }
        const auto texts = testing_support::placedTexts(host.placed());
        EXPECT_FALSE(texts.empty());
        EXPECT_TRUE(testing_support::textsInside(texts, card));
        for (const auto& text : texts) {
            // The demands add up: `whole` must pass both checks, `fitted` only the first, and
            // `wrapped` neither, though its texts must still lie inside the card.
            if (lines != Lines::wrapped) {
                EXPECT_TRUE(testing_support::unwrapped(text));
            }
            if (lines == Lines::whole) {
                EXPECT_TRUE(testing_support::wholeOnOneLine(text));
            }
        }
        const QImage drawn = picture(2);
        EXPECT_TRUE(closeColors(colorAt(drawn, groundAt.x(), groundAt.y()), ground, 10));
        // A quarter point inwards is half a pixel at this scale, which lands in the outermost
        // pixel of the corner; the exact bottom right would fall outside the image. picture()
        // starts from transparent, so alpha 0 means that the card painted nothing there.
        for (const QPointF corner : {card.topLeft() + QPointF(0.25, 0.25), card.bottomRight() - QPointF(0.25, 0.25)})
            EXPECT_EQ(colorAt(drawn, corner.x(), corner.y()).alpha(), 0) << "a rounded corner";

        QImage plain = drawn;
        // With a ratio of 2 still set, drawImage would draw the picture at half its pixel size. At
        // 1 it is copied pixel for pixel: a card of 348 points gives 696 pixels, and 744 with the
        // margins.
        plain.setDevicePixelRatio(1);
        QImage sheet(plain.size() + QSize(48, 48), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Theme::panel());
        // The painter is a temporary that ends with this statement, so the sheet is complete
        // before keepSheet reads it.
        QPainter(&sheet).drawImage(24, 24, plain);
        testing_support::keepSheet(sheet, name);
    }
};

} // namespace

TEST_F(CardRenders, StatusCards)
{
    const struct {
        const char* file;
        DarkCard card;
        Lines lines = Lines::whole;
    } cards[] = {
        {"card-status-compact.png",
         {Face::b5, "Sin sponsors por ahora", {"Vuelve a mirar en unos minutos."}, 92, {{"Reanudar", Style::yellow, Action::resume}}, true}},
        {"card-status-one-button.png",
         {Face::play, "En pausa", {"Nada cuenta mientras tanto."}, 212, {{"Reanudar", Style::yellow, Action::resume}}}},
        {"card-status-two-buttons.png",
         {Face::c1,
          "Conecta tu cuenta",
          {"Abrimos el navegador para vincular", "este Mac con tu cuenta."},
          230,
          {{"Abriendo…", Style::white12, Action::reopenBrowser, false}, {"Cancelar", Style::plain, Action::cancelConnect}}}},
        {"card-status-long-title.png",
         {Face::x, "Un título demasiado largo para una sola línea de la tarjeta", {}, 170, {{"Conectar", Style::yellow, Action::connect}}},
         Lines::fitted},
    };
    for (const auto& entry : cards) {
        show([&](ui::Context&) { return DarkCardView{entry.card, {}, &assets}.body(); });
        // The ground is sampled 4 points in from the right edge at half height, clear of the
        // rounded corners and of the texts. Content that reached this point would fail the colour
        // check.
        check(entry.file, entry.card.height, entry.lines, Theme::card(), {344, entry.card.height / 2});
    }
}

TEST_F(CardRenders, UpdateConsentCard)
{
    show([&](ui::Context&) { return UpdateConsentCard{}.body(); });
    // This card's height follows its content, so the sampling point is worked out from the
    // laid-out rect, which is known only after show().
    check("card-update-consent.png", 0, Lines::whole, Theme::card(), {344, host.placed().rect.height() / 2});
}

TEST_F(CardRenders, SponsorCards)
{
    Ad dark = baseAd("Librería del Puerto", "#14213D", "#FCA311", "Libros nuevos y usados, envíos en el día a todo el barrio.");
    dark.windowBodyHex = "#E5E5E5";
    Ad light = baseAd("Panadería Aurora", "#FFF8E7", "#3D2C1E", "Pan de masa madre recién horneado cada mañana.");
    light.buttonBgHex = "#3D2C1E";
    light.buttonTextHex = "#FFF8E7";
    Ad longName = baseAd("Distribuidora Nacional de Cafés Especiales", "#1B4332", "#D8F3DC",
                         "Granos de origen único tostados a pedido.");
    Ad noLogo = baseAd("Ferretería Gómez", "#6A040F", "#FFFFFF", "Todo para tu casa.");
    noLogo.logoURL.reset();
    Ad wide = dark;
    givePicture(wide, "wide");
    Ad tall = light;
    givePicture(tall, "tall");
    Ad square = dark;
    // The description also goes into SponsorLayout::make, so changing the body can change the
    // layout as well as the words drawn.
    square.body = "Libros y café.";
    givePicture(square, "square");
    Ad tallLongName = longName;
    givePicture(tallLongName, "tall");
    Ad missingPicture = noLogo;
    givePicture(missingPicture, "gone");

    const struct {
        const char* file;
        Ad ad;
        std::optional<SponsorLayout> layout;
    } cards[] = {
        {"card-sponsor-full-dark.png", dark, {}},
        {"card-sponsor-full-light.png", light, {}},
        {"card-sponsor-full-long-name.png", longName, {}},
        {"card-sponsor-full-no-logo.png", noLogo, {}},
        {"card-sponsor-wide-picture.png", wide, {}},
        {"card-sponsor-split-tall.png", tall, {}},
        {"card-sponsor-split-square.png", square, {}},
        {"card-sponsor-split-long-name.png", tallLongName, {}},
        {"card-sponsor-split-placeholder.png", missingPicture, SponsorLayout::square()},
    };
    // layoutOf loads only the media pictures, so the logo is asked for here, before the first card
    // is drawn.
    images.load(QUrl("https://media.example.com/logo.png"));
    for (const auto& entry : cards) {
        // value_or evaluates its argument even when the entry names a layout, so layoutOf also
        // runs for the placeholder card and its picture has already failed to load when the card
        // is drawn.
        const SponsorLayout layout = entry.layout.value_or(layoutOf(entry.ad));
        show([&](ui::Context& context) { return SponsorCard{entry.ad, 0.4, layout, {}, &images}.body(context); });
        // The split card stands its text surface and picture on a 36-point visit strip, 8 below.
        const double height = layout.kind() == SponsorLayout::Kind::full ? 0 : layout.height() + 44;
        // Only a full card is sampled at its right edge. Other layouts are sampled at (165, 60),
        // which must stay on the text surface, off the letters and the picture.
        const QPointF surface = layout.kind() == SponsorLayout::Kind::full ? QPointF(344, host.placed().rect.height() / 2) : QPointF(165, 60);
        check(entry.file, height, Lines::wrapped, colorFromHex(*entry.ad.windowBgHex), surface);
    }
}

// The films stand on their final pictures under reduce motion.
TEST_F(CardRenders, BarFullAndPreparingCards)
{
    const std::pair<BarFullKind, const char*> kinds[] = {{BarFullKind::b1, "b1"}, {BarFullKind::b1b, "b1b"}, {BarFullKind::b2, "b2"}};
    // Set before the first show(), because nothing here advances the clock: a film that was still
    // running would be caught at its start. It holds for the preparing card too.
    reduceMotion.set(true);
    for (const auto& [kind, name] : kinds) {
        show([&](ui::Context& context) { return BarFullCard{kind, [] {}, &assets}.body(context); });
        check(QStringLiteral("card-barfull-%1.png").arg(QLatin1String(name)), 0, Lines::wrapped, Theme::warn(),
              {344, host.placed().rect.height() / 2});
    }
    show([&](ui::Context& context) { return PreparingCard{&assets}.body(context); });
    check(QStringLiteral("card-preparing.png"), 0, Lines::whole, Theme::card(), {344, host.placed().rect.height() / 2});
}
