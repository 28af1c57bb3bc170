/*
 * The timeline is checked first as plain functions of elapsed time. The film is then played in a
 * host whose clock and scheduler move only when a test advances them, so pictures taken at chosen
 * times can be compared pixel by pixel. Tests call show, which marks the starting time, then
 * playTo with times counted from it, then picture. Time cannot be wound back, so the times asked
 * for after one show must increase.
 */
#include "tallomar/panel/BarFullAnimation.h"
#include "tallomar/panel/BarFullAnimationView.h"

#include "ui/Host.h"

#include "platform/sim/FakeReduceMotion.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"

#include "support/DrawnSheet.h"

#include <QCoreApplication>
#include <QPainter>
#include <gtest/gtest.h>

using namespace tallomar;

namespace {

constexpr double scale = 2;
constexpr double displayFrame = 1.0 / 60;

// The film in a host on fake time, advanced a display frame at a time.
struct FilmFixture : ::testing::Test {
    // The order of these members matters: the scheduler is built from the clock, and the host from
    // all three fakes above it.
    platform::sim::ManualClock clock;
    platform::sim::ManualScheduler scheduler{clock};
    platform::sim::FakeReduceMotion reduceMotion;
    ui::Host host{clock, scheduler, reduceMotion};
    double shownAt = 0;

    void show(BarFullKind kind)
    {
        host.resize(316, 96);
        // Taken before the body is set, so that playTo counts from the moment the film appears,
        // even when a test shows several films on one clock.
        shownAt = clock.monotonicSeconds();
        host.setBody([kind](ui::Context& context) { return BarFullAnimationView{kind}.body(context); });
    }
    void frame()
    {
        // Due callbacks run first, then the events they posted are delivered, since no event loop
        // is running here to do it.
        scheduler.runDue();
        QCoreApplication::sendPostedEvents();
    }
    // Plays on to `seconds` after the film was shown.
    void playTo(double seconds)
    {
        // The small margin keeps a rounding remainder from causing one more, almost empty, step.
        while (clock.monotonicSeconds() - shownAt < seconds - 1e-9) {
            // The last step is shortened to land on the requested time: playTo(0.69) takes 41 full
            // frames and then about 0.0067 seconds.
            scheduler.advance(std::min(displayFrame, seconds - (clock.monotonicSeconds() - shownAt)));
            frame();
        }
    }
    QImage picture() const
    {
        // 632 by 192 pixels, the host's size at scale 2. The transparent fill gives every picture
        // the same background.
        QImage image(int(316 * scale), int(96 * scale), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.scale(scale, scale);
        host.placed().paint(painter);
        return image;
    }
};

// The lightness of the lightest pixel in a rectangle given in points.
int brightest(const QImage& image, QRectF points)
{
    int result = 0;
    // QRect includes its last row and column, hence the -1: points 74.5 to 79.5 become pixels 149
    // to 158, ten pixels for five points.
    const QRect pixels(QPoint(int(points.left() * scale), int(points.top() * scale)),
                       QPoint(int(points.right() * scale) - 1, int(points.bottom() * scale) - 1));
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            result = std::max(result, image.pixelColor(x, y).lightness());
    return result;
}

} // namespace

TEST(BarFullAnimation, PhaseAndOpacityFollowTheTimeline)
{
    const double cycle = BarFullAnimation::cycle();
    EXPECT_DOUBLE_EQ(cycle, 8.5);
    struct Case {
        double elapsed;
        int phase;
        double opacity;
    };
    // Time before the start counts as phase 0. Opacity is still 1 at 7.79, is half at 7.975 and
    // has gone by 8.149; the phase returns to 0 at 8.15, while nothing can be seen, and the
    // picture is back in full at 8.5. Later cycles repeat this: 3 * 8.5 + 0.75 falls in phase 1
    // again.
    const Case cases[] = {
        {-3, 0, 1},      {0, 0, 1},       {0.69, 0, 1},        {0.7, 1, 1},   {1.2, 2, 1},     {4.34, 6, 1},
        {4.35, 7, 1},    {5.0, 8, 1},     {7.79, 8, 1},        {7.975, 8, 0.5}, {8.149, 8, 0.0}, {8.15, 0, 0},
        {8.325, 0, 0.5}, {8.5, 0, 1},     {8.5 + 5.1, 8, 1},   {3 * 8.5 + 0.75, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elapsed);
        EXPECT_EQ(BarFullAnimation::phase(c.elapsed), c.phase);
        EXPECT_NEAR(BarFullAnimation::opacity(c.elapsed), c.opacity, 1e-3);
    }
}

// In the drag film the pointer carries each system icon from the bar onto the desktop, where it
// shows its removal badge and goes; then the pill wipes in beside the notch.
TEST_F(FilmFixture, DragFilmMovesEachIconOutAndThenShowsThePill)
{
    const QRectF moonInBar(74.5, 11, 5, 3), moonOnDesk(74, 50.5, 5, 3), moonBadge(81, 46.5, 1.5, 2);
    const QRectF speakerInBar(122, 10.5, 8, 3.5), musicInBar(174, 9, 4, 8), pillLogo(32, 8, 10, 10);
    struct Expected {
        bool moonInBar, moonOnDesk, moonBadge, speakerInBar, musicInBar, pill;
    };
    // One row for each phase from 0 to 8, in the order of the members of Expected.
    const Expected phases[9] = {
        {true, false, false, true, true, false},   {true, false, false, true, true, false},
        {false, true, true, true, true, false},    {false, false, false, true, true, false},
        {false, false, false, false, true, false}, {false, false, false, false, true, false},
        {false, false, false, false, false, false}, {false, false, false, false, false, true},
        {false, false, false, false, false, true},
    };
    show(BarFullKind::b1b);
    double phaseEnd = 0;
    for (int p = 0; p <= 8; ++p) {
        SCOPED_TRACE(p);
        // Phase 8 ends in the fade, so it is sampled 2.75 seconds after it begins, while the
        // opacity is still 1, and not at its end.
        phaseEnd += p < 8 ? BarFullAnimation::beats[size_t(p)] : 2.75;
        // Just before the phase changes, when its movements have had the most time to settle.
        playTo(phaseEnd - 0.01);
        const QImage image = picture();
        const auto shows = [&](QRectF where) { return brightest(image, where) > 180; };
        EXPECT_EQ(shows(moonInBar), phases[p].moonInBar);
        EXPECT_EQ(shows(moonOnDesk), phases[p].moonOnDesk);
        EXPECT_EQ(shows(moonBadge), phases[p].moonBadge);
        EXPECT_EQ(shows(speakerInBar), phases[p].speakerInBar);
        EXPECT_EQ(shows(musicInBar), phases[p].musicInBar);
        EXPECT_EQ(shows(pillLogo), phases[p].pill);
    }
}

TEST_F(FilmFixture, DrawsTheSameFrameOneCycleLater)
{
    show(BarFullKind::b2);
    // At rest in phase 2, and in the middle of the pill's move to the notch.
    const double times[] = {1.5, 4.6};
    std::vector<QImage> first;
    for (double at : times) {
        playTo(at);
        first.push_back(picture());
    }
    // The cycle is the outer loop because playTo only goes forward: the stops are 10.0, 13.1, 18.5
    // and 21.6.
    for (int cycle = 1; cycle <= 2; ++cycle)
        for (size_t i = 0; i < std::size(times); ++i) {
            playTo(times[i] + cycle * BarFullAnimation::cycle());
            EXPECT_EQ(picture(), first[i]) << times[i] << " in cycle " << cycle;
        }
}

TEST_F(FilmFixture, ReduceMotionStandsStillOnTheFinalPicture)
{
    for (BarFullKind kind : {BarFullKind::b1, BarFullKind::b1b, BarFullKind::b2}) {
        reduceMotion.set(true);
        show(kind);
        const QImage still = picture();
        for (double at : {0.3, 2.0, 8.0}) {
            playTo(at);
            EXPECT_EQ(picture(), still) << at;
            // A still picture must not keep asking for frames.
            EXPECT_FALSE(host.isWaitingForFrame());
        }
        host.setBody({});

        reduceMotion.set(false);
        show(kind);
        // Six seconds in, the film is in its last phase and not yet fading, so it must equal the
        // still picture.
        playTo(6);
        EXPECT_EQ(picture(), still);
        host.setBody({});
        frame();
        scheduler.advance(BarFullAnimation::cycle());
    }
}

TEST_F(FilmFixture, AsksForFramesOnlyWhileShownAndStartsOverWhenShownAgain)
{
    show(BarFullKind::b1b);
    const QImage first = picture();
    playTo(3);
    EXPECT_TRUE(host.isWaitingForFrame());
    EXPECT_NE(picture(), first);

    host.setBody([](ui::Context&) { return ui::View(); });
    // Two rounds with a second between them let a frame requested before the film was removed run
    // out before the timers are counted.
    frame();
    scheduler.advance(1);
    frame();
    EXPECT_FALSE(host.isWaitingForFrame());
    EXPECT_EQ(scheduler.activeCount(), 0);

    show(BarFullKind::b1b);
    // The clock has moved on by about four seconds, so this equality shows that the film starts
    // from its new showing and not from the old one.
    EXPECT_EQ(picture(), first);
    EXPECT_TRUE(host.isWaitingForFrame());
}

// For each kind, the picture at the end of every phase and the still final picture, in a grid of
// five by two at scale 2: the film moves and ends on the still picture.
TEST_F(FilmFixture, RendersEachKindsFrames)
{
    const std::pair<BarFullKind, const char*> kinds[] = {{BarFullKind::b1, "b1"}, {BarFullKind::b1b, "b1b"}, {BarFullKind::b2, "b2"}};
    for (const auto& [kind, name] : kinds) {
        SCOPED_TRACE(name);
        std::vector<QImage> frames;
        // The previous kind left reduced motion switched on, so it has to be cleared before the
        // film is shown.
        reduceMotion.set(false);
        show(kind);
        double phaseEnd = 0;
        for (int p = 0; p <= 8; ++p) {
            phaseEnd += p < 8 ? BarFullAnimation::beats[size_t(p)] : 2.75;
            playTo(phaseEnd - 0.01);
            frames.push_back(picture());
        }
        host.setBody({});
        reduceMotion.set(true);
        show(kind);
        const QImage still = picture();
        host.setBody({});

        EXPECT_NE(frames.front(), frames.back()) << "the film moves";
        EXPECT_EQ(frames.back(), still) << "and ends on the still picture";
        // The still picture is the tenth and fills the last place of the five by two grid.
        frames.push_back(still);

        const int gap = int(8 * scale), width = frames[0].width(), height = frames[0].height();
        // Gaps surround the pictures on every side, hence six across and three down: 3256 by 432
        // pixels.
        QImage sheet(5 * width + 6 * gap, 2 * height + 3 * gap, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(QColor("#F2F2F4"));
        QPainter painter(&sheet);
        for (size_t i = 0; i < frames.size(); ++i)
            painter.drawImage(QPoint(gap + int(i % 5) * (width + gap), gap + int(i / 5) * (height + gap)), frames[i]);
        // Painting has to end before the sheet is handed on, as the painter is still active on it
        // until then.
        painter.end();
        testing_support::keepSheet(sheet, QStringLiteral("barfull-film-%1.png").arg(QLatin1String(name)));
    }
}
