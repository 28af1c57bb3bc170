/*
 * Lays out the guide's view, renders it to an image and checks both the placed tree and single
 * pixels. Drawn does the work once per view: it sizes, places, renders and collects the texts, and
 * its atBar and atRow turn positions inside the miniature bar and the settings row into picture
 * positions. Both are reckoned from the last text, so a text added below the caption would shift
 * every sample.
 */
#include "tallomar/menubar/views/SpaceGuideView.h"
#include "tallomar/core/Theme.h"

#include "ui/Layout.h"

#include "GuideTexts.h"
#include "PixelSamples.h"
#include "support/DrawnSheet.h"

#include <QPainter>

using namespace tallomar;

namespace {

const QColor barInk("#232B41");
const QColor iconInk("#C6CDDC");
const QColor rowInk("#1C212D");

QColor over(const QColor& top, int alpha, const QColor& under)
{
    // Plain source-over mixing with the given alpha; any alpha in top itself is ignored. With 64,
    // top contributes 64 / 255, about a quarter, and under the rest.
    const double a = alpha / 255.0;
    return QColor::fromRgbF(float(top.redF() * a + under.redF() * (1 - a)), float(top.greenF() * a + under.greenF() * (1 - a)),
                            float(top.blueF() * a + under.blueF() * (1 - a)));
}

ui::Image appIcon()
{
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    // One flat colour, so a sample anywhere in the icon identifies it.
    icon.fill(QColor("#FFD60A"));
    return ui::Image(icon);
}

// The view laid out at its ideal size, its texts and a picture of it at scale 2.
struct Drawn {
    ui::View view; // the placed tree points into it
    ui::Placed placed;
    QImage picture;
    std::vector<GuideText> texts;

    explicit Drawn(const SpaceGuideView& guide) : view(guide.body())
    {
        ui::Layout layout;
        const QSizeF size = layout.size(view, ui::Proposal::ideal());
        // Places the member and not the guide's temporary body, because the placed tree keeps
        // pointing into the view it was given.
        placed = layout.place(view, QRectF(QPointF(), size));
        picture = ui::render(view, size, 2);
        texts = textsOf(placed);
    }
    const GuideText& text(const QString& content) const
    {
        for (const GuideText& entry : texts)
            if (entry.text == content)
                return entry;
        // Records the failure and falls back to the first text so that the test can go on; the
        // view must have at least one text.
        ADD_FAILURE() << "no text " << content.toStdString();
        return texts.front();
    }
    // The miniature bar's top-left corner: 6 above the caption, which is the last text.
    QPointF bar() const { return {14, texts.back().rect.top() - 6 - 30}; }
    QColor atBar(double x, double y) const { return colorAt(picture, bar().x() + x, bar().y() + y); }
    // The settings row's top-left corner, 12 above the drawing.
    QColor atRow(double x, double y) const { return colorAt(picture, 14 + x, bar().y() - 12 - 36 + y); }
};

// The guide on a dark margin, as it stands on a desktop.
QImage sheetOf(const QImage& picture)
{
    QImage sheet(picture.size() + QSize(48, 48), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor("#2B2F3A"));
    QImage plain = picture;
    // The picture is rendered at scale 2. With a ratio of 1 it is drawn pixel for pixel and fills
    // the sheet inside its 24-pixel margins.
    plain.setDevicePixelRatio(1);
    // The temporary painter is destroyed at the end of this statement, so painting has ended
    // before the sheet is returned.
    QPainter(&sheet).drawImage(24, 24, plain);
    return sheet;
}

} // namespace

TEST(SpaceGuideView, TextsFollowStepAndSide)
{
    const struct {
        GuideStep step;
        bool arrowOnLeft;
        QStringList texts;
    } cases[] = {
        {GuideStep::needsRoom(0.4), false,
         {"← Quita íconos en esta lista", "Tus apps siguen abiertas.", "Libera espacio para tallomar"}},
        {GuideStep::unmeasured(), true,
         {"Quita íconos en esta lista →", "Tus apps siguen abiertas.", "Libera espacio para tallomar"}},
        {GuideStep::fits(), true,
         {"Enciende tallomar en esta lista →", "Ya hay espacio en tu barra.", "tallomar", "Falta encender tallomar"}},
        {GuideStep::fits(), false,
         {"← Enciende tallomar en esta lista", "Ya hay espacio en tu barra.", "tallomar", "Falta encender tallomar"}},
    };
    for (const auto& c : cases) {
        // With arrowOnLeft set, the arrow follows the title and points right. needsRoom and
        // unmeasured share their texts; what sets them apart is the caption's colour.
        const Drawn drawn(SpaceGuideView{c.step, c.arrowOnLeft, {}, appIcon()});
        EXPECT_EQ(stringsOf(drawn.placed), c.texts);
        EXPECT_EQ(drawn.placed.rect.width(), SpaceGuideView::width);
    }
}

TEST(SpaceGuideView, RoomBarAndIconsFollowTheFraction)
{
    const Drawn empty(SpaceGuideView{GuideStep::needsRoom(0), false, {}, {}});
    EXPECT_TRUE(closeColors(empty.atBar(7, 15), Qt::black)) << "notch";
    EXPECT_TRUE(closeColors(empty.atBar(18, 28), barInk)) << "no room found yet";
    EXPECT_TRUE(closeColors(empty.atBar(25, 15), iconInk));
    EXPECT_TRUE(closeColors(empty.atBar(97, 15), iconInk));

    // Going from fraction 0 to 1 moves the icons 120 points: the ink sampled at 25 above turns up
    // at 145, and the tinted room takes its place. The samples at 130 and 135 lie on either side
    // of the room's right end. They are taken at y 28, near the foot of the 30-point bar, to read
    // its fill.
    const Drawn full(SpaceGuideView{GuideStep::needsRoom(1), false, {}, {}});
    EXPECT_TRUE(closeColors(full.atBar(130, 28), over(Theme::warn(), 64, barInk)));
    EXPECT_TRUE(closeColors(full.atBar(25, 15), over(Theme::warn(), 64, barInk))) << "icons moved right";
    EXPECT_TRUE(closeColors(full.atBar(145, 15), iconInk));
    EXPECT_TRUE(closeColors(full.atBar(135, 28), barInk)) << "room ends at 120";
}

TEST(SpaceGuideView, RowShowsTheSwitchAndPointerByStep)
{
    const Drawn remove(SpaceGuideView{GuideStep::needsRoom(0.3), false, {}, {}});
    EXPECT_TRUE(closeColors(remove.atRow(18, 18), QColor("#34C759"))) << "another app's icon";
    EXPECT_TRUE(closeColors(remove.atRow(158.5, 25), Qt::black)) << "pointer";
    // Knob and track trade places between the steps: at 153 and 171 the switch shows white then
    // grey while off, and blue then white while on. Sampling both spots tells a moved knob from a
    // mere change of colour.
    EXPECT_TRUE(closeColors(remove.atRow(153, 18), Qt::white)) << "knob at the leading end";
    EXPECT_TRUE(closeColors(remove.atRow(171, 18), QColor("#5A5B61")));

    const Drawn switchOn(SpaceGuideView{GuideStep::fits(), false, {}, appIcon()});
    EXPECT_TRUE(closeColors(switchOn.atRow(18, 18), QColor("#FFD60A"))) << "our own icon";
    EXPECT_TRUE(closeColors(switchOn.atRow(158.5, 28), rowInk)) << "no pointer";
    EXPECT_TRUE(closeColors(switchOn.atRow(153, 18), QColor("#3478F6")));
    EXPECT_TRUE(closeColors(switchOn.atRow(171, 18), Qt::white)) << "knob at the trailing end";
}

TEST(SpaceGuideView, UnmeasuredCaptionIsMuted)
{
    const auto brightest = [](const Drawn& drawn) {
        const QRectF rect = drawn.text("Libera espacio para tallomar").rect;
        int best = 0;
        // Half a point is one pixel at scale 2, so the scan steps through the text pixel by pixel.
        for (double y = rect.top(); y < rect.bottom(); y += 0.5)
            for (double x = rect.left(); x < rect.right(); x += 0.5)
                best = std::max(best, colorAt(drawn.picture, x, y).lightness());
        return best;
    };
    EXPECT_LT(brightest(Drawn(SpaceGuideView{GuideStep::unmeasured(), false, {}, {}})),
              brightest(Drawn(SpaceGuideView{GuideStep::needsRoom(0.5), false, {}, {}})) - 40);
}

TEST(SpaceGuideView, CloseButtonFinishes)
{
    int closes = 0;
    const Drawn drawn(SpaceGuideView{GuideStep::unmeasured(), false, [&] { ++closes; }, {}});
    const auto buttons = drawn.placed.enabledButtons();
    // Has to be an ASSERT, as front is used on the list right after.
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons.front()->rect.size(), QSizeF(18, 18));
    EXPECT_EQ(drawn.placed.tooltipAt(buttons.front()->rect.center()), QStringLiteral("Cerrar"));
    buttons.front()->node->button()->action();
    EXPECT_EQ(closes, 1);
}

// Each step's sheet, checked for its width, its texts whole inside the padding, the
// panel's colour and rounded corners, and the miniature bar cut at its 186 points.
TEST(SpaceGuideView, Renders)
{
    const struct {
        const char* file;
        GuideStep step;
        bool arrowOnLeft;
    } steps[] = {
        {"guide-needs-room-0.png", GuideStep::needsRoom(0), false},
        {"guide-needs-room-half.png", GuideStep::needsRoom(0.5), false},
        {"guide-needs-room-1.png", GuideStep::needsRoom(1), true},
        {"guide-unmeasured.png", GuideStep::unmeasured(), false},
        {"guide-fits.png", GuideStep::fits(), true},
    };
    for (const auto& entry : steps) {
        SCOPED_TRACE(entry.file);
        const Drawn drawn(SpaceGuideView{entry.step, entry.arrowOnLeft, {}, appIcon()});
        const QRectF whole = drawn.placed.rect;
        // 214 less 14 of padding on either side leaves the 186 points of the miniature bar.
        EXPECT_EQ(whole.width(), 214);
        const auto texts = testing_support::placedTexts(drawn.placed);
        EXPECT_TRUE(testing_support::textsInside(texts, whole.adjusted(14, 14, -14, -14)));
        for (const auto& text : texts)
            EXPECT_TRUE(testing_support::uncut(text));
        // x 7 is the middle of the left padding, where nothing but the panel's background is
        // drawn.
        EXPECT_TRUE(closeColors(colorAt(drawn.picture, 7, whole.height() / 2), Theme::panel()));
        // A pixel covers half a point, so 0.25 is the centre of the outermost one, which the
        // rounding must leave fully transparent.
        EXPECT_EQ(colorAt(drawn.picture, 0.25, 0.25).alpha(), 0) << "rounded corner";
        EXPECT_EQ(colorAt(drawn.picture, whole.width() - 0.25, whole.height() - 0.25).alpha(), 0) << "rounded corner";
        EXPECT_TRUE(closeColors(drawn.atBar(7, 15), Qt::black)) << "notch";
        // Bar position 188 is 202 in the view, inside the right padding, so anything drawn past
        // the bar's end would show here.
        EXPECT_TRUE(closeColors(drawn.atBar(186 + 2, 15), Theme::panel())) << "the drawing ends at 186";
        // The checks above are EXPECTs, so the sheet is kept even when one of them fails.
        testing_support::keepSheet(sheetOf(drawn.picture), QString::fromLatin1(entry.file));
    }
}
