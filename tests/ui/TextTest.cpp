/*
 * Checks how text is measured, wrapped, shrunk, cut and stood on a baseline. Most tests call Fonts
 * directly and read the TextLines it returns: the lines, their size and the font after shrinking.
 * The others pass a View through Layout and compare the outcome with Fonts' own measures, so the
 * two must agree. Apart from a few pinned measures, expected widths and heights are derived from
 * Fonts at run time.
 */
#include "ui/Fonts.h"
#include "ui/Layout.h"
#include "ui/TextCache.h"
#include "ui/View.h"

#include <QFontInfo>
#include <gtest/gtest.h>

using namespace ui;

TEST(Text, TheSystemFontIsInter)
{
    for (Weight weight : {Weight::regular, Weight::medium, Weight::semibold, Weight::bold}) {
        // QFontInfo reports the font actually matched, not the one requested, so a substitute
        // shows here as another family.
        const QFontInfo info(Fonts::referenceFont(Font{11.5, weight}));
        EXPECT_EQ(info.family(), "Inter");
    }
    // Pinned measures: a change of font or of metrics shows here first.
    EXPECT_NEAR(Fonts::width("Preparando tu barra...", Font{11.5, Weight::semibold}), 121.16, 0.05);
    EXPECT_NEAR(Fonts::lineHeight(Font{13}), 15.7, 0.3);
    // Fractional sizes are kept, and tracking follows every character.
    const double at10 = Fonts::width("Tagline", Font{10});
    EXPECT_NEAR(Fonts::width("Tagline", Font{9.5}), at10 * 0.95, 0.15);
    // Seven characters gain 7 × 0.19 = 1.33, the last one included.
    EXPECT_NEAR(Fonts::width("Tagline", Font{10, Weight::regular, 0.19}), at10 + 7 * 0.19, 0.02);
}

TEST(Text, WrapsWithinItsWidthAndKeepsFixedLineHeights)
{
    TextStyle style{.font = Font{13}};
    const QString body = "Una descripción bastante larga del patrocinador";
    const TextLines wrapped = Fonts::layout(body, style, 120);
    ASSERT_GT(wrapped.lines.size(), 1u);
    for (const auto& line : wrapped.lines)
        EXPECT_LE(line.width, 120);
    EXPECT_DOUBLE_EQ(wrapped.size.height(), wrapped.lines.size() * Fonts::lineHeight(style.font));

    style.lineHeight = 18;
    const TextLines spaced = Fonts::layout(body, style, 120);
    EXPECT_DOUBLE_EQ(spaced.size.height(), spaced.lines.size() * 18.0);
    EXPECT_DOUBLE_EQ(spaced.lines[1].top - spaced.lines[0].top, 18);
    // The extra height is split evenly above and below: with a font height near 15.7, the first
    // line starts about (18 − 15.7) / 2 = 1.15 down.
    EXPECT_DOUBLE_EQ(spaced.lines[0].top, (18 - Fonts::lineHeight(style.font)) / 2);
    style.lineHeight = 4; // below the font's own: no effect
    EXPECT_DOUBLE_EQ(Fonts::layout("x", style, std::nullopt).size.height(), Fonts::lineHeight(style.font));

    // Ideal size: one line per paragraph.
    EXPECT_EQ(Fonts::layout(body, TextStyle{}, std::nullopt).lines.size(), 1u);
    EXPECT_EQ(Fonts::layout("uno\ndos", TextStyle{}, std::nullopt).lines.size(), 2u);
}

TEST(Text, AZeroWidthBreaksBetweenWordsOnly)
{
    // No word fits in 0, yet each stays whole on its own line, and the size reports the wider word
    // rather than the width offered.
    const TextLines narrowest = Fonts::layout("Próximo pago", TextStyle{}, 0);
    ASSERT_EQ(narrowest.lines.size(), 2u);
    EXPECT_EQ(narrowest.lines[0].text, "Próximo");
    EXPECT_EQ(narrowest.size.width(), Fonts::width("Próximo", Font{}));
}

TEST(Text, LayoutsAreSharedAcrossColoursAndKeptWithinCapacity)
{
    const QString body = "Una descripción bastante larga del patrocinador";
    const auto first = Fonts::laidOut(body, TextStyle{.color = Qt::white}, 120);
    // Colour does not tell layouts apart, so one serves both; width does, so 121 gets its own.
    EXPECT_EQ(Fonts::laidOut(body, TextStyle{.color = Qt::black}, 120), first);
    EXPECT_NE(Fonts::laidOut(body, TextStyle{}, 121), first);
    EXPECT_FALSE(first->lines[0].glyphs.isEmpty());

    TextCache cache(2);
    int made = 0;
    // The keys differ only in their text, and the inner function runs only on a miss, so `made`
    // counts misses.
    const auto get = [&](const QString& text) {
        return cache.get(TextKey::of(text, TextStyle{}, 100), [&] {
            ++made;
            return TextLines{};
        });
    };
    const auto a = get("a");
    get("b");
    // This hit makes "a" newer than "b"; without it "c" would drop "a" instead.
    EXPECT_EQ(get("a"), a);
    get("c"); // drops "b", the least recently used
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(get("a"), a);
    EXPECT_EQ(made, 3);
    get("b");
    EXPECT_EQ(made, 4);
}

TEST(Text, ShrinksToItsMinimumScaleThenTruncates)
{
    TextStyle style{.font = Font{12, Weight::medium}, .lineLimit = 1, .minimumScale = 0.7};
    const QString message = "Tu sesión vence pronto";
    const double natural = Fonts::width(message, style.font);

    // 0.8 lies above the minimum of 0.7, so shrinking alone is enough: 12 × 0.8 = 9.6.
    const TextLines shrunk = Fonts::layout(message, style, natural * 0.8);
    EXPECT_EQ(shrunk.lines[0].text, message);
    EXPECT_NEAR(shrunk.font.size, 12 * 0.8, 0.05);
    EXPECT_LE(shrunk.size.width(), natural * 0.8);

    // 0.5 lies below the minimum: the font stops at 12 × 0.7 = 8.4 and cutting does the rest.
    const TextLines cut = Fonts::layout(message, style, natural * 0.5);
    EXPECT_DOUBLE_EQ(cut.font.size, 12 * 0.7);
    EXPECT_TRUE(cut.lines[0].text.endsWith("…"));
    EXPECT_LE(cut.size.width(), natural * 0.5);

    // The view measures and draws the same fit.
    Layout layout;
    EXPECT_EQ(layout.size(text(message, style), Proposal{natural * 0.5, 20}), cut.size);
}

// Runs keep their proportions and their common baseline while they shrink; past the minimum
// scale the text is cut, and without one it is cut at once.
TEST(Text, RunsShrinkTogetherThenTruncate)
{
    const Font small{22, Weight::medium, -0.22}, large{40, Weight::semibold, -1};

    const double natural = Fonts::width("US$", small) + Fonts::width("12,345.67", large);
    struct Case {
        double offered; // share of the natural width
        double minimumScale;
        double scale; // of the fonts drawn
        bool cut;
    };
    // Spare room leaves the scale at 1, not above; 0.6 of the width is still met by shrinking
    // alone; 0.4 stops at 0.6 and cuts; a minimum of 1 rules out shrinking, so 0.8 cuts at full
    // size.
    const Case cases[] = {
        {1.2, 0.6, 1, false},
        {0.8, 0.6, 0.8, false},
        {0.6, 0.6, 0.6, false},
        {0.4, 0.6, 0.6, true},
        {0.8, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offered << " of the width, down to " << c.minimumScale);
        // The smallest minimum scale of the runs holds for all.
        const View amount = text({{"US$", TextStyle{.font = small}},
                                  {"12,345.67", TextStyle{.font = large, .minimumScale = c.minimumScale}}});
        Layout layout;
        const Proposal offer{natural * c.offered, 48};
        const QSizeF size = layout.size(amount, offer);
        EXPECT_LE(size.width(), natural * c.offered + 0.01);
        if (!c.cut)
            EXPECT_NEAR(size.width(), natural * c.scale, 0.5);
        else
            EXPECT_LT(size.width(), natural * c.scale - 1);
        // The larger run sets the baseline for both: at scale 0.6 it is the ascent of a size 24
        // font.
        EXPECT_NEAR(*layout.firstBaseline(amount, offer), Fonts::ascent(large.scaled(c.scale)), 0.05);
    }
}

TEST(Text, CutsOnlyBetweenGraphemes)
{
    // Each thumb is two code points, a hand and a skin tone, in four UTF-16 units; a cut by units
    // would split it.
    const QString thumbs = QString::fromUtf8("👍🏽👍🏽👍🏽");
    EXPECT_EQ(Fonts::prefix(thumbs, 1), QString::fromUtf8("👍🏽"));
    EXPECT_EQ(Fonts::prefix(QString::fromUtf8("e\u0301te"), 1), QString::fromUtf8("e\u0301"));
    EXPECT_EQ(Fonts::prefix("abc", 26), "abc");

    const Font font{13};
    const QString cafe = QString::fromUtf8("cafe\u0301 cafe\u0301 cafe\u0301");
    // Stops short of the natural width, where nothing would be cut and no ellipsis added.
    for (double width = 5; width < Fonts::width(cafe, font); width += 3) {
        const QString cut = Fonts::truncated(cafe, font, width);
        // Drops the ellipsis, a single UTF-16 unit. Every "e" in the text carries an accent, so a
        // bare one at the end means a split.
        const QString kept = cut.chopped(1);
        EXPECT_TRUE(cut.endsWith("…"));
        EXPECT_FALSE(kept.endsWith("e")) << "an accent was cut from its letter at width " << width;
    }
}

TEST(Text, IsAlwaysPlain)
{
    const Font font{13};
    // Read as markup this would be a single bold x, far narrower than three.
    EXPECT_GT(Fonts::width("<b>x</b>", font), 3 * Fonts::width("x", font));
    EXPECT_EQ(Fonts::layout("<br>", TextStyle{}, std::nullopt).lines[0].text, "<br>");
}

TEST(Text, RowsOnTheFirstBaselineStandTheirTextsOnOneLine)
{
    const TextStyle small{.font = Font{12}}, large{.font = Font{34, Weight::bold}};
    const View framed = text("4.20", large).padding(Insets{6, 0, 0, 0}).frame(80, 60, Alignment::bottom());
    const View row = hstack({text("US$", small), framed, fill(Qt::black).frame(10, 10)}, 4, VAlign::firstTextBaseline);
    Layout layout;
    const Placed placed = layout.place(row, QRectF(0, 0, 200, 100));
    const double smallBaseline = placed.children[0].rect.top() + Fonts::ascent(small.font);
    // The amount sits at the bottom of its frame, below its padding.
    const Placed& amount = placed.children[1].children[0].children[0];
    EXPECT_NEAR(amount.rect.top() + Fonts::ascent(large.font), smallBaseline, 1e-9);
    // A view without text stands on the baseline.
    EXPECT_NEAR(placed.children[2].rect.bottom(), smallBaseline, 1e-9);
    // firstBaseline counts from the row's own top, while the placed rects share the coordinates of
    // the rect passed to place.
    EXPECT_NEAR(*layout.firstBaseline(row, Proposal::of({200, 100})), smallBaseline - placed.rect.top(), 1e-9);
}
