/*
 * Renders the menu-bar pill off screen and checks it through sampled pixels, requested artwork
 * names, frame requests, measured size and accessible elements. Each test builds a view from a
 * pill state and passes its body through ViewFrames, either to get a picture or only to evaluate
 * it for layout and timing. Attached, the view gains a 10-point strip on its left, 246 points wide
 * instead of 236, so expected positions on the pill move right by that much.
 */
#include "tallomar/menubar/views/MenuBarView.h"
#include "tallomar/core/Assets.h"
#include "tallomar/core/Theme.h"
#include "tallomar/menubar/views/PulsingText.h"

#include "PixelSamples.h"
#include "SampleAd.h"
#include "ui/Accessibility.h"

#include <QFileInfo>
#include "ViewFrames.h"

using namespace tallomar;
using ui::ColorScheme;

namespace {

// The height for the state pictures; samples at y 21.7 fall in its last half point.
constexpr double height = 22;

// A place to probe, in the view's points rather than picture pixels, and the colour expected
// there.
struct Sample {
    double x, y;
    QColor color;
};

const QColor clear(0, 0, 0, 0);
const QColor black(Qt::black);
const QColor sponsorFill("#1E6B52");

Ad sponsor()
{
    return sampleAd("Lumbre", "Tostado cada semana", {.background = "#1E6B52"});
}

// The frame has exactly the view's size, so samples at x 235.7 detached or 245.7 attached reach
// the far corner. At scale 2 one pixel covers half a point.
QImage drawn(const MenuBarView& view, ColorScheme scheme, bool reduceMotion = false)
{
    ViewFrames frames;
    frames.environment = {.colorScheme = scheme, .displayScale = 2, .reduceMotion = reduceMotion};
    return frames.render([&](ui::Context& context) { return view.body(context); },
                         {view.attached ? 246.0 : 236.0, view.height});
}

} // namespace

// One picture per state, detached and attached, sampled where each state shows itself; the
// artwork is missing here, so the black strips show where they lie.
TEST(MenuBarView, EachStateDrawsItsColours)
{
    const PillState gray = PillState::gray(Face::c1, "Sin actividad", QStringLiteral("5 min"), false);
    const PillState yellow = PillState::yellow(Face::play, "Conecta esta Mac", false);
    struct Case {
        const char* name;
        PillState state;
        bool attached;
        ColorScheme scheme;
        std::vector<Sample> samples;
    };
    // Corner samples pair up across the strip: the lower left corner is probed at x 0.3 detached,
    // where rounding leaves it clear, and at x 10.3 attached, where it is square and coloured.
    const Case cases[] = {
        {"sponsor", PillState::sponsor(sponsor(), 0.5), false, ColorScheme::light,
         {{200, 3, sponsorFill}, {3, 11, sponsorFill}, {0.3, 21.7, clear}, {235.7, 21.7, clear}}},
        {"sponsor attached", PillState::sponsor(sponsor(), 0.5), true, ColorScheme::dark,
         // The square corner carries the edge, which starts at the strip.
         {{5, 11, black}, {12, 11, sponsorFill}, {10.3, 21.7, Qt::white}, {245.7, 21.7, clear}}},
        {"gray, dark bar", gray, false, ColorScheme::dark,
         {{20, 14, Qt::white}, {150, 3, clear}, {5, 11, clear}}},
        {"gray, light bar", gray, false, ColorScheme::light,
         {{20, 14, Theme::lightBarInk()}, {150, 3, clear}}},
        {"gray attached", gray, true, ColorScheme::dark,
         {{5, 11, black}, {30, 14, Qt::white}, {150, 3, clear}}},
        {"yellow", yellow, false, ColorScheme::light,
         {{150, 3, Theme::warn()}, {12, 11, black}, {20, 11, Theme::warn()}, {0.3, 21.7, clear}}},
        {"yellow attached", yellow, true, ColorScheme::dark,
         {{5, 11, black}, {12, 11, Theme::warn()}, {10.3, 21.7, Theme::warn()}}},
        {"instruction", PillState::instruction(), false, ColorScheme::dark,
         {{150, 3, Theme::warn()}, {40.5, 3.5, Theme::warnInk()}, {12, 11, black}}},
        {"preparing, light bar", PillState::preparing(), false, ColorScheme::light,
         {{20, 14, Theme::lightBarInk()}, {150, 3, clear}}},
        {"preparing attached", PillState::preparing(), true, ColorScheme::dark,
         {{5, 11, black}, {30, 14, Qt::white}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = drawn(MenuBarView{.state = c.state, .height = height, .attached = c.attached}, c.scheme);
        for (const Sample& sample : c.samples)
            EXPECT_TRUE(closeColors(colorAt(image, sample.x, sample.y), sample.color)) << "at " << sample.x << ", " << sample.y;
    }
}

// The clear pills' faint edge: bar ink at half opacity from x 6 (0 attached) round the corner.
TEST(MenuBarView, ClearPillsCarryTheWholeFaintEdge)
{
    for (bool attached : {false, true}) {
        const QImage image = drawn(MenuBarView{.state = PillState::preparing(), .height = 30, .attached = attached}, ColorScheme::dark);
        // The strip moves each x by 10. With two pixels to a point, y 29.8 of 30 falls in the
        // bottom row and 235.8 of 236 in the last column, where the edge runs.
        const double left = attached ? 10 : 0;
        const QColor half(255, 255, 255, 128);
        EXPECT_TRUE(closeColors(colorAt(image, left + 120, 29.8), half, 12));
        EXPECT_TRUE(closeColors(colorAt(image, left + 235.8, 5), half, 12));
        EXPECT_TRUE(closeColors(colorAt(image, left + (attached ? 0.5 : 6.5), 29.8), half, 12));
        if (!attached) {
            // Detached, x 5 lies just before the edge's start at 6, so the bottom row is still
            // empty there.
            EXPECT_TRUE(closeColors(colorAt(image, 5, 29.8), clear, 3));
        }
    }
}

// Artwork by where the pill stands: beside the notch attached, beside it detached, floating.
TEST(MenuBarView, FacePillArtworkMode)
{
    std::vector<QString> asked;
    // The loader notes each file name and returns no image, so the names alone tell which variant
    // the view chose.
    Assets assets(TALLOMAR_RESOURCES, [&](const QString& path) {
        asked.push_back(QFileInfo(path).fileName());
        return std::optional<ui::Image>();
    });
    const PillState yellow = PillState::yellow(Face::c8, "Reanudar", true);
    drawn(MenuBarView{.state = yellow, .height = 32, .attached = true, .assets = &assets}, ColorScheme::dark);
    drawn(MenuBarView{.state = yellow, .height = 22, .assets = &assets}, ColorScheme::dark);
    drawn(MenuBarView{.state = PillState::instruction(), .height = 24, .hasNotch = false, .assets = &assets}, ColorScheme::dark);
    // One request per drawing, in the order drawn, so the three calls above must keep their order.
    EXPECT_EQ(asked, (std::vector<QString>{"final-c8-notch.pdf", "final-c8-away.pdf", "final-b2-flat.pdf"}));
}

TEST(MenuBarView, PreparingTextPulsesUnlessMotionIsReduced)
{
    const MenuBarView view{.state = PillState::preparing()};
    ViewFrames frames;
    // Evaluating the body is enough for the pulsing text to ask for its next frame; nothing needs
    // to be drawn.
    frames.evaluate([&](ui::Context& context) { return view.body(context); });
    ASSERT_TRUE(frames.nextFrame);
    // At most a thirtieth of a second away, with 1e-9 of slack for rounding.
    EXPECT_LE(*frames.nextFrame, 1.0 / 30 + 1e-9);
    frames.environment.reduceMotion = true;
    // The same ViewFrames is evaluated again, so the frame asked for in the first pass must be
    // gone as well.
    frames.evaluate([&](ui::Context& context) { return view.body(context); });
    EXPECT_FALSE(frames.nextFrame);

    // A triangle wave eased in and out: full at the start of each period, 0.35 in its middle.
    EXPECT_DOUBLE_EQ(PulsingText::opacity(0), 1);
    EXPECT_DOUBLE_EQ(PulsingText::opacity(0.8), 0.35);
    // A quarter into the 1.6-second period the eased wave is halfway down: 1 - 0.65 × 0.5 = 0.675,
    // midway between 1 and 0.35.
    EXPECT_DOUBLE_EQ(PulsingText::opacity(0.4), 1 - 0.65 * 0.5);
    // Seven whole periods, 11.2 seconds, leave the value unchanged.
    EXPECT_DOUBLE_EQ(PulsingText::opacity(1.6 * 7 + 0.2), PulsingText::opacity(0.2));
    // 1.4 is 0.2 before the period's end and mirrors 0.2 after its start.
    EXPECT_DOUBLE_EQ(PulsingText::opacity(1.4), PulsingText::opacity(0.2));
}

TEST(MenuBarView, WidthIsThePillAndTheStrip)
{
    for (bool attached : {false, true}) {
        ViewFrames frames;
        const ui::View view = frames.evaluate([&](ui::Context& context) {
            // Eighty wide letters need far more room than the pill has, and the ideal proposal
            // sets no limit, so a width that followed the text would show up here.
            return MenuBarView{.state = PillState::gray(Face::x, QString(80, QChar('W')), std::nullopt, true), .height = 37, .attached = attached}.body(context);
        });
        ui::Layout layout;
        EXPECT_EQ(layout.size(view, ui::Proposal::ideal()), QSizeF(attached ? 246 : 236, 37));
    }
}

// The screen reader meets the pill as one element that says what it shows.
TEST(MenuBarView, OneAccessibleElement)
{
    // The first two cases differ only in the last argument of gray: with true, the "5 min" detail
    // drops out of the spoken name.
    const std::pair<PillState, QString> cases[] = {
        {PillState::gray(Face::c1, "Sin actividad", QStringLiteral("5 min"), false), "Sin actividad, 5 min"},
        {PillState::gray(Face::c1, "Sin actividad", QStringLiteral("5 min"), true), "Sin actividad"},
        {PillState::sponsor(sponsor(), 0.3), "Lumbre, Tostado cada semana"},
        {PillState::instruction(), "⌘ + ← arrástrame al notch"},
    };
    for (const auto& [state, spoken] : cases) {
        ViewFrames frames;
        const ui::View view = frames.evaluate([&](ui::Context& context) { return MenuBarView{.state = state}.body(context); });
        ui::Layout layout;
        layout.size(view, ui::Proposal::of({236, 22}));
        const ui::Placed placed = layout.place(view, QRectF(0, 0, 236, 22));
        const std::vector<ui::AccessibleElement> elements = ui::accessibleElements(placed);
        // A wrong count stops the test here, since the next line needs an entry. More than one
        // element would mean that parts of the pill are read out separately.
        ASSERT_EQ(elements.size(), 1u);
        EXPECT_EQ(elements[0].name, spoken);
    }
}
