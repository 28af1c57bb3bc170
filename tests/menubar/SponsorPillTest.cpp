#include "tallomar/menubar/views/HangingShape.h"
#include "tallomar/menubar/views/MinuteEdge.h"
#include "tallomar/menubar/views/SponsorPill.h"

#include "PixelSamples.h"
#include "SampleAd.h"
#include "ViewFrames.h"

#include <cmath>
#include <limits>

using namespace tallomar;

namespace {

constexpr double height = 32;
constexpr double scale = 2;
const QColor background("#1E6B52");
const QColor titleInk("#F5E6C8");

// No texts, so that only the edge can carry the title's ink along the bottom and right side.
Ad quietAd()
{
    return sampleAd("", "", {.accent = "#FF0000", .background = "#1E6B52", .title = "#F5E6C8"});
}

bool inked(const QImage& image, int x, int y)
{
    return closeColors(image.pixelColor(x, y), titleInk, 60);
}

// The lit part of the edge, from pixel samples of its two straight runs: where it ends along
// the bottom, and how high it reaches up the right side (its length there); in points.
struct LitEdge {
    double bottomEnd = 0;
    double rightLength = 0;
};

LitEdge litEdge(const QImage& image)
{
    LitEdge lit;
    const int bottomRow = int((height - 0.375) * scale);
    for (int x = 0; x < int(230 * scale); ++x)
        if (inked(image, x, bottomRow))
            lit.bottomEnd = (x + 1) / scale;
    const int rightColumn = int((SponsorPill::width - 0.375) * scale);
    for (int y = int((height - 6) * scale) - 1; y >= 0 && inked(image, rightColumn, y); --y)
        lit.rightLength = (height - 6) - y / scale;
    return lit;
}

QImage pill(ViewFrames& frames, double progress, bool attached = false, double now = 0)
{
    return frames.render([&](ui::Context& context) { return SponsorPill{quietAd(), progress, height, attached}.body(context); },
                         {SponsorPill::width, height}, now);
}

} // namespace

// Bottom run 224 points (230 attached), the corner's quarter circle of radius 5.625, and 26
// points up the right side: 258.84 points in all (264.84 attached).
TEST(SponsorPill, EdgeLengthFollowsProgress)
{
    const double corner = M_PI / 2 * 5.625;
    struct Case {
        double progress;
        bool attached;
        LitEdge expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, false, {0, 0}},
        {nan, false, {0, 0}},
        {-0.3, false, {0, 0}},
        {0.5, false, {6 + 0.5 * (224 + corner + 26), 0}},
        {0.5, true, {0.5 * (230 + corner + 26), 0}},
        {0.95, false, {230, 0.95 * (224 + corner + 26) - 224 - corner}},
        {1, false, {230, 26}},
        {1.7, true, {230, 26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "progress " << c.progress << (c.attached ? " attached" : ""));
        ViewFrames frames;
        frames.environment.displayScale = scale;
        const LitEdge lit = litEdge(pill(frames, c.progress, c.attached));
        EXPECT_NEAR(lit.bottomEnd, c.expected.bottomEnd, 0.75);
        EXPECT_NEAR(lit.rightLength, c.expected.rightLength, 0.75);
        if (c.expected.bottomEnd > 0) {
            const QImage image = pill(frames, c.progress, c.attached);
            const int start = int((c.attached ? 0 : 6) * scale);
            EXPECT_TRUE(inked(image, start + 1, int((height - 0.375) * scale)));
            if (start > 0) {
                EXPECT_FALSE(inked(image, start - 2, int((height - 0.375) * scale)));
            }
        }
    }
}

// Each new progress is reached in a linear glide of one second; under reduce motion at once.
TEST(SponsorPill, EdgeGlidesToEachNewProgress)
{
    const double total = 224 + M_PI / 2 * 5.625 + 26;
    const auto endAt = [&](double progress) { return 6 + progress * total; };
    ViewFrames frames;
    frames.environment.displayScale = scale;
    EXPECT_NEAR(litEdge(pill(frames, 0.2, false, 10)).bottomEnd, endAt(0.2), 0.75);
    EXPECT_FALSE(frames.nextFrame);
    EXPECT_NEAR(litEdge(pill(frames, 0.6, false, 11)).bottomEnd, endAt(0.2), 0.75);
    EXPECT_TRUE(frames.nextFrame);
    EXPECT_NEAR(litEdge(pill(frames, 0.6, false, 11.5)).bottomEnd, endAt(0.4), 0.75);
    // A new impression runs back the same way.
    EXPECT_NEAR(litEdge(pill(frames, 0.1, false, 11.75)).bottomEnd, endAt(0.5), 0.75);
    EXPECT_NEAR(litEdge(pill(frames, 0.1, false, 12.25)).bottomEnd, endAt(0.3), 0.75);
    EXPECT_NEAR(litEdge(pill(frames, 0.1, false, 12.75)).bottomEnd, endAt(0.1), 0.75);
    EXPECT_FALSE(frames.nextFrame);

    frames.environment.reduceMotion = true;
    EXPECT_NEAR(litEdge(pill(frames, 0.5, false, 13)).bottomEnd, endAt(0.5), 0.75);
    EXPECT_FALSE(frames.nextFrame);
}

TEST(SponsorPill, SponsorColoursWithTheirFallbacks)
{
    struct Case {
        const char* name;
        Ad ad;
        QColor fill;
        QColor edge; // the title's ink
    };
    const Case cases[] = {
        {"background", quietAd(), background, titleInk},
        {"no background: the accent; no title: white", sampleAd("", "", {.accent = "#3366CC"}), QColor("#3366CC"),
         Qt::white},
        // Read as any colour text is, not replaced by the accent or white.
        {"short background: the fallback blue", sampleAd("", "", {.accent = "#3366CC", .background = "#12345"}),
         QColor::fromRgbF(0.1, 0.3, 0.6), Qt::white},
        {"texts in blanks", sampleAd("", "", {.accent = "#3366CC", .background = " #1E6B52\n", .title = "#F5E6C8 "}),
         background, titleInk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewFrames frames;
        frames.environment.displayScale = scale;
        const QImage image = frames.render([&](ui::Context& context) { return SponsorPill{c.ad, 1, height, false}.body(context); },
                                           {SponsorPill::width, height});
        EXPECT_TRUE(closeColors(colorAt(image, 200, 4), c.fill));
        EXPECT_TRUE(closeColors(colorAt(image, SponsorPill::width - 0.4, 10), c.edge, 40));
    }
}

TEST(HangingShape, RadiusIsLimitedByWidthAndHeight)
{
    const QRectF rect(0, 0, 10, 4);
    const QRectF bounds = HangingShape{50, true}.path(rect).boundingRect();
    EXPECT_EQ(bounds, rect);
    const QPainterPath path = HangingShape{50, true}.path(rect);
    // Radius 4: square top corners, the bottom ones cut away along a 4-point quarter circle.
    EXPECT_TRUE(path.contains(QPointF(0.05, 0.05)));
    EXPECT_TRUE(path.contains(QPointF(9.95, 0.05)));
    EXPECT_FALSE(path.contains(QPointF(0.3, 3.7)));
    EXPECT_FALSE(path.contains(QPointF(9.7, 3.7)));
    EXPECT_TRUE(path.contains(QPointF(5, 3.95)));
    EXPECT_TRUE((HangingShape{50, false}.path(rect).contains(QPointF(0.3, 3.7))));
}

TEST(MinuteEdge, WorkedOutLengthMatchesThePathsOwn)
{
    for (const double start : {0.0, 6.0})
        for (const QRectF rect : {QRectF(0, 0, 236, 30), QRectF(0, 0, 246, 37), QRectF(10, 4, 120, 22)}) {
            const MinuteEdge edge{start};
            // Qt measures the corner's curve by approximation; a twentieth of a point is far below a pixel.
            EXPECT_NEAR(edge.length(rect), edge.path(rect).length(), 0.05) << start << " " << rect.width();
        }
}
