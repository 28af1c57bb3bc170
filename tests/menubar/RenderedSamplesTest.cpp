// Every face glyph, the artwork, a composed sample view and every pill state, drawn and checked
// for what a reader of their sheets would look for; scripts/render writes the sheets.

#include "tallomar/core/Assets.h"
#include "tallomar/core/Theme.h"
#include "tallomar/menubar/views/CutFace.h"
#include "tallomar/menubar/views/MenuBarView.h"

#include "ui/Fonts.h"
#include "ui/Layout.h"
#include "ui/PathBuilder.h"

#include "PixelSamples.h"
#include "SampleAd.h"
#include "ViewFrames.h"
#include "support/DrawnSheet.h"
#include "support/HangingShape.h"

#include <gtest/gtest.h>

using namespace tallomar;
using namespace ui;
using testing_support::hanging;
using testing_support::heldIn;
using testing_support::keepSheet;
using testing_support::PlacedText;
using testing_support::placedTexts;
using testing_support::textIn;
using testing_support::textsInside;

namespace {

// The artwork test lays out and crops nine columns with literal numbers, so a face added here
// needs those numbers changed as well.
const Face faces[] = {Face::b1, Face::b2, Face::d1, Face::d9, Face::c1, Face::play, Face::x, Face::c8, Face::b5};

// Counts exact matches, alpha included, so antialiased pixels drop out. Callers convert the image
// first: RGB32 reads back with full alpha, which is what qRgb() and QColor::rgb() produce.
qsizetype countOf(const QImage& image, QRgb colour)
{
    qsizetype count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    }
    return count;
}

TextStyle style(double size, Weight weight, const QColor& color) { return TextStyle{.font = {size, weight}, .color = color}; }

View clearPill(Face face, const QString& status, const QString& side, double progress)
{
    // The path runs along the bottom, round the bottom-right corner and up the right side. It is
    // inset by 0.375, half the stroke width of 0.75, so the outer side of the stroke lies on the
    // edge of the pill: in a rect of 236 by 22 the line runs at y 21.625 and x 235.625. Starting
    // at the left makes a trimmed stroke grow rightwards and then upwards with progress.
    const View edge = shape(Shape([](const QRectF& rect) {
                                QPainterPath path(QPointF(rect.left() + 6, rect.bottom() - 0.375));
                                PathBuilder builder;
                                builder.moveTo(path.currentPosition())
                                    .tangentArc({rect.right() - 0.375, rect.bottom() - 0.375}, {rect.right() - 0.375, rect.top()}, 5.625)
                                    .lineTo({rect.right() - 0.375, rect.top()});
                                return builder.path();
                            }),
                            ShapeStyle{.stroke = Paint(QColor(255, 255, 255, 128)), .strokeStyle = {.width = 0.75}, .trimTo = progress});
    // The order of the modifiers matters: the frame fixes the size, the background and the edge
    // are then drawn to that size, and the clip comes last so that it cuts them both. The spacer
    // pushes the side text to the right end, and fixedSize() keeps that text from giving way to a
    // long status.
    return hstack({CutFace(face).body(Qt::white).frame(22, 20).padding(Insets{0, 9, 0, 0}),
                   hstack({text(status, style(11.5, Weight::semibold, Qt::white)), spacer(),
                           text(side, style(11.5, Weight::regular, QColor(255, 255, 255, 191))).fixedSize()},
                          9)
                       .padding(Insets{0, 9, 0, 10})},
                  0)
        .frame(236, 22, Alignment::leading())
        .background(fill(QColor(0, 0, 0, 1)))
        .overlay(edge)
        .clip(hanging(5));
}

View yellowPill(Assets& assets, Face face, const QString& message)
{
    // The lookup can come back empty. An empty view then takes the same frame of 22 by 22 below,
    // so the message keeps its place.
    const auto artwork = assets.face(face, FaceMode::away);
    const View chevron = shape(Shape([](const QRectF&) {
                                   QPainterPath path(QPointF(1.5, 1.5));
                                   path.lineTo(5.5, 5.5);
                                   path.lineTo(1.5, 9.5);
                                   return path;
                               }),
                               ShapeStyle{.stroke = Paint(Theme::warnInk()),
                                          .strokeStyle = {.width = 1.6, .cap = Qt::RoundCap, .join = Qt::RoundJoin}});
    return hstack({(artwork ? image(*artwork, true) : View()).frame(22, 22),
                   hstack({text(message, style(11.5, Weight::semibold, Theme::warnInk())), spacer(),
                           canvas([](QPainter& painter, QSizeF) {
                               painter.setPen(QPen(Theme::warnInk(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                               // With a pen of 1.6 the round ends reach 0.8 past the points, so
                               // the ink spans 0.7 to 6.3 across and 0.7 to 10.3 down, and stays
                               // inside the frame of 7 by 11.
                               painter.drawPolyline(QPolygonF({{1.5, 1.5}, {5.5, 5.5}, {1.5, 9.5}}));
                           }).frame(7, 11)},
                          0)
                       .padding(Insets{0, 9, 0, 10})},
                  0)
        .frame(236, 22, Alignment::leading())
        .background(zstack({fill(Theme::warn()), fill(Qt::black).frame(16, 22)}, Alignment::leading()))
        .clip(hanging(5));
}

// Puts the drawing features side by side in one picture: trimmed and rotated strokes, symbols, a
// gradient, a shadow, a button, wrapped text and text allowed to shrink. The texts and amounts are
// fixed samples.
View card()
{
    // The faint full circle is the track, and the accent stroke over it is trimmed to 0.62 of the
    // way round. The padding of 3 leaves room for the strokes, which extend 1.5 beyond the circle
    // they follow.
    const View ring = zstack({shape(Shape::circle(), {.stroke = Paint(QColor(255, 255, 255, 20)), .strokeStyle = {.width = 3}}),
                              shape(Shape([](const QRectF& rect) {
                                        // QTransform applies the last call first: the centre moves
                                        // to the origin, the circle turns, and the centre moves
                                        // back. Qt's y axis points down, so minus 90 degrees is a
                                        // quarter turn anticlockwise, which takes a start at three
                                        // o'clock to the top.
                                        return QTransform()
                                            .translate(rect.center().x(), rect.center().y())
                                            .rotate(-90)
                                            .translate(-rect.center().x(), -rect.center().y())
                                            .map(PathBuilder::circle(rect));
                                    }),
                                    {.stroke = Paint(Theme::accent()), .strokeStyle = {.width = 3, .cap = Qt::RoundCap}, .trimTo = 0.62}),
                              symbol("lock", 12, Theme::icon())})
                           .padding(3)
                           .frame(44, 44);
    // Sixteen symbols at 13 points with gaps of 6 come to about 298 points if each is as wide as
    // its size, within the 320 that the card leaves inside its padding.
    std::vector<View> symbols;
    for (const char* name : {"pause", "lock", "arrow.up.right", "wifi", "xmark", "power", "chevron.down",
                             "square.grid.2x2", "slider.horizontal.3", "battery.100", "music.note",
                             "bubble.left.fill", "cloud.fill", "bolt.fill", "moon.fill", "speaker.wave.2.fill"})
        symbols.push_back(symbol(name, 13, Theme::icon()));
    const View tooltip = text("US$0.42", style(11.5, Weight::semibold, Theme::tooltip()))
                             .padding(Insets{0, 8, 0, 8})
                             .frame(std::nullopt, 22)
                             .background(shape(Shape::roundedRect(7), {.fill = Paint(Theme::surface()), .stroke = Paint(Theme::stroke()), .inner = true}))
                             .shadow(QColor(0, 0, 0, 153), 10, 0, 8);
    const View chart = zstack({shape(Shape([](const QRectF& rect) {
                                         // In the frame of 320 by 70 the upper line runs through
                                         // (0, 60), (96, 45), (192, 52) and (320, 10). The two
                                         // bottom corners then close it into an area that the
                                         // gradient can fill.
                                         QPainterPath path(QPointF(rect.left(), rect.bottom() - 10));
                                         path.lineTo(rect.left() + rect.width() * 0.3, rect.bottom() - 25);
                                         path.lineTo(rect.left() + rect.width() * 0.6, rect.bottom() - 18);
                                         path.lineTo(rect.right(), rect.top() + 10);
                                         path.lineTo(rect.bottomRight());
                                         path.lineTo(rect.bottomLeft());
                                         path.closeSubpath();
                                         return path;
                                     }),
                                     {.fill = Paint::linear({{0, QColor(148, 71, 209, 72)}, {1, QColor(148, 71, 209, 0)}})}),
                               tooltip.frame(FrameBounds{.maxWidth = Proposal::infinity, .alignment = Alignment::topTrailing()})},
                              Alignment::topLeading())
                           .frame(320, 70);
    // The handler is empty because the view is drawn and never clicked here. The button gets the
    // same rounded shape as the background of its label.
    const View action = button(hstack({symbol("pause", 12, Theme::icon()), text("Pausar", style(12.5, Weight::medium, Theme::text())),
                                       symbol("chevron.down", 7.5, Theme::muted())},
                                      6)
                                   .frame(FrameBounds{.maxWidth = Proposal::infinity})
                                   .frame(std::nullopt, 34)
                                   .background(shape(Shape::roundedRect(10), {.fill = Paint(Theme::surface()), .stroke = Paint(Theme::stroke()), .inner = true})),
                               [] {}, Shape::roundedRect(10));
    TextStyle body = style(13, Weight::regular, Theme::cardText());
    // Sets the line pitch apart from the font size of 13, which shows in the description below
    // because it is long enough to wrap.
    body.lineHeight = 18;
    // The card is 348 wide with a padding of 14 on each side, so the rows get 320, the same as the
    // fixed width of the chart. The warning text is held to one line and may shrink to 0.7 of its
    // 12 points, that is 8.4.
    return vstack({hstack({vstack({text("TU BALANCE", TextStyle{.font = {10.5, Weight::semibold, 0.63}, .color = Theme::muted()}),
                                  text("US$4.20", style(40, Weight::semibold, Theme::text())).fixedSize()},
                                 4, HAlign::leading),
                           spacer(8), ring},
                          8),
                   text("Tu sesión vence pronto y una descripción larga que se parte en varias líneas.", body),
                   hstack(symbols, 6),
                   chart,
                   text("Un mensaje demasiado largo para su espacio", TextStyle{.font = {12, Weight::medium}, .color = Theme::warnInk(), .lineLimit = 1, .minimumScale = 0.7})
                       .frame(FrameBounds{.maxWidth = Proposal::infinity, .alignment = Alignment::leading()})
                       .padding(Insets{0, 10, 0, 8})
                       .frame(std::nullopt, 40)
                       .background(shape(Shape::roundedRect(10), {.fill = Paint(Theme::warn())})),
                   action},
                  12, HAlign::leading)
        .padding(14)
        .frame(348, std::nullopt)
        .background(shape(Shape::roundedRect(18), {.fill = Paint(Theme::card()), .stroke = Paint(Theme::stroke()), .inner = true}));
}

} // namespace

TEST(RenderedSamples, EveryFaceGlyph)
{
    const QRgb ground = qRgb(0x2A, 0x2A, 0x2E);
    for (Face face : faces) {
        const View glyph = zstack({fill(QColor(ground)), CutFace(face).body(Qt::white).frame(22, 20)});
        // The scale of 8 turns 22 by 20 points into 176 by 160 pixels, which leaves plenty of
        // pixels in pure ink or pure ground between the antialiased edges. RGB32 then makes both
        // exact matches for countOf().
        const QImage picture = render(glyph, {22, 20}, 8).convertToFormat(QImage::Format_RGB32);
        keepSheet(picture, QStringLiteral("face-%1.png").arg(rawValue(face)));
        // Inked in white, with the ground showing through the visor.
        EXPECT_GT(countOf(picture, qRgb(255, 255, 255)), 0) << rawValue(face).toStdString();
        EXPECT_GT(countOf(picture, ground), 0) << rawValue(face).toStdString();
    }
}

TEST(RenderedSamples, ArtworkAndComposedView)
{
    Assets assets(TALLOMAR_RESOURCES);
    std::vector<View> rows;
    for (FaceMode mode : {FaceMode::notch, FaceMode::away, FaceMode::flat, FaceMode::tile}) {
        std::vector<View> row;
        for (Face face : faces) {
            const auto picture = assets.face(face, mode);
            // Stops the test here, since the next line dereferences the picture.
            ASSERT_TRUE(picture);
            row.push_back(image(*picture, true).frame(48, 48));
        }
        rows.push_back(hstack(row, 8));
    }
    // The size is the sum of the layout: 8 + 432 + 64 + 8 = 512 points across and 8 + 192 + 24 + 8
    // = 232 down, doubled to 1024 by 464 pixels. The crops below rely on the grid starting at
    // exactly 8 points with no stretching or centring.
    const QImage artwork = render(vstack(rows, 8).padding(8).background(fill(Theme::warn())),
                                  {8 + 9 * 48 + 8 * 8 + 8, 8 + 4 * 48 + 3 * 8 + 8}, 2)
                               .convertToFormat(QImage::Format_RGB32);
    keepSheet(artwork, QStringLiteral("artwork.png"));
    // Every tile shows a picture over the ground, in its own place.
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 9; ++column) {
            // A tile and its gap take 56 points, and copy() counts in pixels, hence the factor 2.
            // The last column starts at (8 + 8 × 56) × 2 = 912 and ends at 1008, inside the image
            // width of 1024.
            const QImage tile = artwork.copy((8 + column * 56) * 2, (8 + row * 56) * 2, 48 * 2, 48 * 2);
            // A tile left blank would match the ground in all 96 × 96 pixels, so one pixel of
            // artwork is enough to pass.
            EXPECT_LT(countOf(tile, Theme::warn().rgb()), tile.width() * tile.height()) << row << "," << column;
        }
    }
    // Pixel 2 at scale 2 is point 1, inside the padding of 8 where nothing but the ground is
    // drawn.
    EXPECT_EQ(artwork.pixel(2, 2), Theme::warn().rgb());

    const View sample = vstack({clearPill(Face::c1, "Sin actividad", "5 min", 0.6), clearPill(Face::b5, "Preparando tu barra...", "", 1),
                                yellowPill(assets, Face::play, "Conecta esta Mac"), card()},
                               10)
                            .padding(12)
                            .background(fill(Theme::panel()));
    Layout layout;
    // Rendering at the ideal size lets each part keep its natural size, so the sheet follows when
    // a text or a row changes.
    const QSizeF size = layout.size(sample, Proposal::ideal());
    const QImage picture = render(sample, size, 3).convertToFormat(QImage::Format_RGB32);
    keepSheet(picture, QStringLiteral("sample.png"));
    EXPECT_EQ(picture.pixel(3, 3), Theme::panel().rgb());
    EXPECT_GT(countOf(picture, Theme::warn().rgb()), 0) << "the yellow pill";
    EXPECT_GT(countOf(picture, Theme::card().rgb()), 0) << "the card";
}

namespace {

// Where the pill stands: the status item, beside the notch attached or not, floating on a
// display without a notch.
struct Placement {
    // Serves as the context scope in pillRows() and as the label in failure traces, so the names
    // need to differ from each other.
    const char* name;
    double height;
    bool attached;
    bool hasNotch;
};
// Attached goes with a notch in this table. pillRows() relies on that, as it closes the gap to
// whatever stands on the left of an attached pill.
const Placement placements[] = {{"status item", 22, false, true},
                                {"notch, attached", 32, true, true},
                                {"notch, detached", 32, false, true},
                                {"floating", 24, false, false}};

// Each placement on a menu bar of the context's colour scheme (as tall as the notch beside
// one), the notch drawn in black to the left of the pills that stand beside one.
View pillRows(Context& context, Assets& assets, const PillState& state)
{
    const QColor bar = MenuBarView::barColor(context.environment().colorScheme);
    std::vector<View> rows;
    for (const Placement& placement : placements) {
        // The view holds a pointer to the assets, so they have to outlive the evaluation of its
        // body.
        const MenuBarView pill{state, placement.height, placement.attached, placement.hasNotch, &assets};
        // The four pills are evaluated in one context, and a scope of its own for each keeps them
        // apart.
        Context scoped = context.scope(QString::fromUtf8(placement.name));
        // Without a notch an empty view takes the same 60 points, so the floating pill starts at x
        // 68 like the detached ones, while the attached pill starts at 60, right against the
        // notch.
        const View notch = placement.hasNotch ? fill(Qt::black).frame(60, placement.height) : View().frame(60, placement.height);
        // Each row is 40 tall whatever the pill, and the bar behind it is at least 24: the status
        // item of 22 gets a bar of 24, the notch pills one of 32.
        rows.push_back(hstack({notch, pill.body(scoped), spacer()}, placement.attached ? 0 : 8, VAlign::top)
                           .frame(340, 40, Alignment::topLeading())
                           .background(fill(bar).frame(std::nullopt, std::max(24.0, placement.height)), Alignment::top()));
    }
    return vstack(rows, 6);
}

} // namespace

// Each pill as each host shows it, in both colour schemes, checked for what the sheet shows a
// reader: the pill's size, its texts on their lines and inside it, its fill and ink, and the
// clip of its hanging corners.
TEST(RenderedSamples, EveryPillState)
{
    Assets assets(TALLOMAR_RESOURCES);
    const Ad coffee = sampleAd("Café Lumbre", "Tostado cada semana en tu ciudad",
                               {.accent = "#E8A33D", .background = "#1E3A2F", .title = "#F5E6C8", .tagline = "#B9D3C4"}, "bolt.fill");
    // Both texts exceed the limits used below: the name has 50 characters against 26 and the
    // tagline 70 against 38. The ad above stays under both with 11 and 32, so the two cover cut
    // and uncut texts.
    const Ad longName = sampleAd("Panadería y Repostería Artesanal de la Abuela Rosa",
                                 "Pan de masa madre, horneado cada mañana con harina de molino de piedra",
                                 {.accent = "#C77DFF", .background = "#3B2F5C"});
    // The fill at the pill's top right, clear of texts, glyphs and the edge; none for the clear
    // pills, which are transparent there.
    const struct {
        // Also becomes part of the sheet's file name, so two entries with the same name would
        // write to one file.
        const char* name;
        PillState state;
        std::optional<QColor> fill;
    } states[] = {
        {"sponsor", PillState::sponsor(coffee, 0.62), QColor("#1E3A2F")},
        {"sponsor-long", PillState::sponsor(longName, 0.97), QColor("#3B2F5C")},
        {"gray", PillState::gray(Face::c1, "Sin actividad", QStringLiteral("5 min"), false), std::nullopt},
        {"gray-centered", PillState::gray(Face::x, "Sin conexión", std::nullopt, true), std::nullopt},
        {"yellow", PillState::yellow(Face::play, "Conecta esta Mac", false), Theme::warn()},
        {"yellow-centered", PillState::yellow(Face::d1, "Reanudar", true), Theme::warn()},
        {"instruction", PillState::instruction(), Theme::warn()},
        {"preparing", PillState::preparing(), std::nullopt},
    };
    // Eight states, two colour schemes and four placements give 64 pictures, each evaluated in a
    // new ViewFrames so that nothing carries over. The combined sheet is made once per state,
    // after its checks.
    for (const auto& entry : states) {
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            for (const Placement& placement : placements) {
                SCOPED_TRACE(std::string(entry.name) + ", " + placement.name + (scheme == ColorScheme::dark ? ", dark" : ", light"));
                ViewFrames frames;
                // The display scale matches the scale of 2 passed to render() below.
                frames.environment = {.colorScheme = scheme, .displayScale = 2};
                const View view = frames.evaluate([&](Context& context) {
                    return MenuBarView{entry.state, placement.height, placement.attached, placement.hasNotch, &assets}.body(context);
                });
                const double h = placement.height;
                // An attached pill has a strip on its left that joins it to the notch. The
                // positions checked below are counted from this offset, so the same numbers serve
                // both forms.
                const double left = placement.attached ? MenuBarView::strip : 0; // where the pill starts
                Layout layout;
                const Placed placed = layout.place(view, QRectF(0, 0, left + MenuBarView::pillWidth, h));
                // The view has to ask for exactly the size it was placed in; otherwise the
                // positions measured here would differ from those in a host that uses its ideal
                // size.
                EXPECT_EQ(layout.size(view, Proposal::ideal()), QSizeF(left + MenuBarView::pillWidth, h));
                const QImage picture = render(view, placed.rect.size(), 2);

                // Every text on one line. A sponsor's name and tagline each in its box of the
                // text column, which a short pill cuts; every other text inside the pill, across
                // its middle.
                const auto texts = placedTexts(placed);
                // Without this check a pill that drew no text would pass the loop below unnoticed.
                EXPECT_FALSE(texts.empty());
                for (const PlacedText& text : texts)
                    EXPECT_TRUE(testing_support::wholeOnOneLine(text));
                if (const auto* shown = entry.state.asSponsor()) {
                    // Centres the text block in the height less 10, and goes negative when the
                    // pill is too short. The status item gives (22 - 10 - 20) / 2 = -4, so the
                    // name's box spans -0.67 to 12.33 and the tagline's 11.67 to 22.67, past both
                    // ends of the pill. The detached notch pill gives 1, and the attached one -0.5
                    // with its taller block of 23.
                    const double top = (h - 10 - (placement.attached ? 23 : 20)) / 2;
                    const double column = left + (placement.attached ? 38 : 35);
                    // The expected text is looked up by the prefix that the pill shows, at most 26
                    // characters of the name and 38 of the tagline, as a long text would not be
                    // found under its full wording.
                    EXPECT_TRUE(heldIn(textIn(texts, Fonts::prefix(shown->ad.sponsorName, 26)),
                                       QRectF(column, top + (placement.attached ? 5 : 3.33), 190, 13)));
                    EXPECT_TRUE(heldIn(textIn(texts, Fonts::prefix(shown->ad.tagline, 38)),
                                       QRectF(column, top + (placement.attached ? 17.33 : 15.67), 190, 11)));
                } else {
                    EXPECT_TRUE(textsInside(texts, QRectF(left, 0, MenuBarView::pillWidth, h)));
                    for (const PlacedText& text : texts)
                        EXPECT_NEAR(text.rect.center().y(), h / 2, 0.01) << text.text.toStdString();
                }

                const double right = left + MenuBarView::pillWidth;
                if (entry.fill) {
                    EXPECT_TRUE(closeColors(colorAt(picture, right - 8, 1), *entry.fill));
                } else {
                    // Alpha 1 of 255 still passes as clear; clearPill() above uses that same value
                    // for its ground.
                    EXPECT_LE(colorAt(picture, right - 8, 1).alpha(), 1) << "clear";
                }
                // Point 5 lies in the strip, to the left of where the pill itself starts.
                if (placement.attached) {
                    EXPECT_TRUE(closeColors(colorAt(picture, 5, h / 2), Qt::black)) << "the strip to the notch";
                }
                // A quarter point in from the edge falls on the last pixel at scale 2: with h =
                // 22, int(21.75 × 2) = 43, the last of 44 rows. The clip must leave that pixel
                // fully transparent.
                EXPECT_EQ(colorAt(picture, right - 0.25, h - 0.25).alpha(), 0) << "the rounded bottom-right corner";
                // Left out for the attached pill, where the strip occupies this corner.
                if (!placement.attached && entry.fill) {
                    EXPECT_EQ(colorAt(picture, 0.25, h - 0.25).alpha(), 0) << "the rounded bottom-left corner";
                }
                if (!entry.fill) {
                    // The clear pill's glyph, 22 points from 9 points in, in the bar's ink.
                    const QImage glyph = picture.copy(QRectF(2 * (left + 9), 0, 2 * 22, 2 * h).toRect());
                    // Antialiased edges blend with what lies behind them, so just fully inked
                    // pixels match. More than 20 of them, out of 44 × 44 in the shortest pill,
                    // tells a drawn glyph from a few stray pixels. ARGB32 undoes premultiplied
                    // colour, so the comparison with rgba() is like for like.
                    EXPECT_GT(countOf(glyph.convertToFormat(QImage::Format_ARGB32), MenuBarView::barInk(scheme).rgba()), 20);
                }
            }
        }
        std::vector<View> halves;
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            // The environment is fixed per evaluation, so the light and the dark half need a
            // ViewFrames each before they are stacked into one sheet.
            ViewFrames frames;
            frames.environment = {.colorScheme = scheme, .displayScale = 2};
            halves.push_back(frames.evaluate([&](Context& context) { return pillRows(context, assets, entry.state); }));
        }
        const View sheet = vstack(halves, 6).padding(8).background(fill(QColor("#8A8F99")));
        Layout layout;
        const QSizeF size = layout.size(sheet, Proposal::ideal());
        // This picture is kept for a reader and not checked; the assertions ran on the single
        // pills above.
        keepSheet(render(sheet, size, 2), QStringLiteral("pill-%1.png").arg(entry.name));
    }
}
