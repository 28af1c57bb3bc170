/*
 * Drives a Host through size reports, animation, visibility, input, accessibility and painting,
 * with its clock and timers in the test's hands. A test gives the host a body, a function that
 * builds a view from a Context, then changes a captured variable and asks for a refresh. The host
 * evaluates the body again in a later turn of the event loop, so posted events must be sent before
 * a result is checked. An animated value or a timeline in the body can leave a timer with the
 * scheduler, and the clock must move before that timer comes due.
 */
#include "ui/Accessibility.h"
#include "ui/Host.h"
#include "ui/Node.h"

#include "platform/sim/FakeReduceMotion.h"
#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"

#include <QAccessible>
#include <QPaintEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// The order of the members matters: the scheduler needs the clock, and the host needs all three
// fakes. Members are destroyed in reverse, so the host goes before what it refers to.
struct HostFixture : ::testing::Test {
    platform::sim::ManualClock clock;
    platform::sim::ManualScheduler scheduler{clock};
    platform::sim::FakeReduceMotion reduceMotion;
    Host host{clock, scheduler, reduceMotion};

    // The host evaluates in the next turn of the event loop.
    void refresh()
    {
        host.refresh();
        QCoreApplication::sendPostedEvents();
    }
    // What a display frame does: due timers fire, then the turn's evaluation runs.
    void frame()
    {
        // Timers go first, so that an evaluation they ask for runs in the same call. The other way
        // round it would wait for the next frame.
        scheduler.runDue();
        QCoreApplication::sendPostedEvents();
    }
};

View box(double width, double height) { return fill(Qt::black).frame(width, height); }

// The areas the host repaints, as its paint events ask.
struct PaintedAreas : QObject {
    // Adds up until a test empties it, so a check sees the paints since the last reset.
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // False lets the event go on to the host, which still has to paint.
        return false;
    }
};

} // namespace

TEST_F(HostFixture, ReportsFittingSizeChangesAboveHalfAPoint)
{
    // The body captures this by reference, so a new value shows only once the body is evaluated
    // again.
    double width = 100;
    std::vector<QSizeF> reported;
    host.onFittingSizeChanged = [&](QSizeF size) { reported.push_back(size); };
    host.setBody([&](Context&) { return box(width, 20); });
    // The first evaluation happens inside setBody(): its size is reported with no event sent.
    ASSERT_EQ(reported, std::vector<QSizeF>{QSizeF(100, 20)});
    // Exactly half a point above the reported 100, so nothing is reported and fittingSize() keeps
    // the old size too. The next width, 101, is a whole point away from 100.
    width = 100.5;
    refresh();
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(host.fittingSize(), QSizeF(100, 20));
    width = 101;
    refresh();
    EXPECT_EQ(reported.back(), QSizeF(101, 20));
    EXPECT_EQ(host.sizeHint(), QSize(101, 20));
}

TEST_F(HostFixture, DrawsAgainOnlyWhileSomethingMoves)
{
    double target = 0;
    double shown = -1;
    host.resize(200, 20);
    host.setBody([&](Context& context) {
        shown = context.animated("edge", target, Animation::linear(1));
        return box(shown, 10);
    });
    // A value seen for the first time stands at its target, so nothing moves and no frame is asked
    // for.
    frame();
    EXPECT_FALSE(host.isWaitingForFrame());

    target = 100;
    refresh();
    // The one-second run starts at this evaluation, with no time gone by, so the value is still 0.
    // Half a second later it is 50.
    EXPECT_EQ(shown, 0);
    EXPECT_TRUE(host.isWaitingForFrame());
    clock.advance(0.5);
    frame();
    EXPECT_DOUBLE_EQ(shown, 50);
    // A change in flight starts from where the value stands.
    target = 0;
    // The value now runs from 50 to 0 with a fresh second: a quarter of it takes off 12.5 and
    // leaves 37.5. A start from the old target of 100 would give 75.
    refresh();
    clock.advance(0.25);
    frame();
    EXPECT_DOUBLE_EQ(shown, 37.5);
    clock.advance(1);
    scheduler.runDue();
    frame();
    EXPECT_EQ(shown, 0);
    scheduler.runDue();
    frame();
    EXPECT_FALSE(host.isWaitingForFrame());
    // At rest no timer is left behind either.
    EXPECT_EQ(scheduler.activeCount(), 0);
}

TEST_F(HostFixture, EvaluatesOncePerTurnAndNeverInAPaint)
{
    int evaluations = 0;
    std::vector<QSizeF> reported;
    double width = 10;
    host.onFittingSizeChanged = [&](QSizeF size) { reported.push_back(size); };
    host.setBody([&](Context&) {
        ++evaluations;
        return box(width, 10);
    });
    QObject source;
    // Each name differs from the one before, so the signal fires eight times, yet the eight
    // refresh() calls share one evaluation.
    QObject::connect(&source, &QObject::objectNameChanged, &host, [&] { host.refresh(); });
    for (int change = 0; change < 8; ++change)
        source.setObjectName(QString::number(change));
    width = 20;
    EXPECT_EQ(evaluations, 1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(evaluations, 2);
    EXPECT_EQ(reported.back(), QSizeF(20, 10));

    // The body would now give a width of 30, but with no refresh the resize and the paint use the
    // view already built. Its 20 by 10 is centred in 60 by 40, at (60 - 20) / 2 = 20 and (40 - 10)
    // / 2 = 15.
    width = 30;
    host.resize(60, 40);
    host.grab();
    EXPECT_EQ(evaluations, 2);
    EXPECT_EQ(host.placed().rect, QRectF(20, 15, 20, 10));
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(HostFixture, ANumberWithAVisibleStepAsksForAFrameOnlyPerStep)
{
    int evaluations = 0;
    double target = 0;
    double shown = -1;
    host.setBody([&](Context& context) {
        ++evaluations;
        // Ten units in one second with a visible step of 1 make a tenth of a second per step,
        // which is six of the display frames below.
        shown = context.animated("edge", target, Animation::linear(1).withVisibleStep(1));
        return box(10, 10);
    });
    target = 10;
    refresh();
    // Taken after the refresh that starts the run, so that only the evaluations of its frames are
    // counted.
    const int atStart = evaluations;
    std::vector<double> seen;
    // Ninety displays last 1.5 seconds, half a second more than the run, so a frame asked for
    // after the value has come to rest would show in the count.
    for (int display = 0; display < 90; ++display) {
        clock.advance(1.0 / 60);
        const int before = evaluations;
        frame();
        if (evaluations > before)
            seen.push_back(shown);
    }
    // A tenth of a second per step, the last frame where the value comes to rest.
    EXPECT_EQ(evaluations - atStart, 10);
    ASSERT_FALSE(seen.empty());
    EXPECT_NEAR(seen.front(), 1, 0.02);
    EXPECT_EQ(seen.back(), 10);
    EXPECT_FALSE(host.isWaitingForFrame());
}

TEST_F(HostFixture, ASoonerFrameReplacesALaterOne)
{
    int evaluations = 0;
    double interval = 1;
    host.setBody([&](Context& context) {
        ++evaluations;
        context.timeline(interval);
        return box(10, 10);
    });
    // The first evaluation asked for a frame in one second, the second asks for one in a sixtieth.
    // The third comes after that sixtieth; had the first timer stayed, the count would stop at 2.
    interval = 1.0 / 60;
    refresh();
    scheduler.advance(1.0 / 60);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(evaluations, 3);
    // A later request leaves the sooner one in place.
    interval = 1;
    refresh();
    // Evaluation 4 asked for a frame in one second, but the timer left by evaluation 3 still fires
    // and brings the count to 5. Had the later request replaced it, the count would stay at 4.
    interval = 1.0 / 60;
    scheduler.advance(1.0 / 60);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(evaluations, 5);
}

TEST_F(HostFixture, AHiddenWindowAsksForNoFramesAndEvaluatesNothingUntilShown)
{
    // A panel's window: it exists on the display before it is first shown.
    QWidget window;
    // The window is the host's parent and deletes it.
    Host* hosted = new Host(clock, scheduler, reduceMotion, &window);
    // Creates the native window without showing it, and the test depends on this: an unshown host
    // without one does ask for frames, as in DrawsAgainOnlyWhileSomethingMoves.
    window.winId();
    int evaluations = 0;
    double width = 10;
    hosted->setBody([&](Context& context) {
        ++evaluations;
        context.timeline(1.0 / 60);
        return box(width, 10);
    });
    const auto frameLater = [&] {
        clock.advance(1.0 / 60);
        frame();
    };
    // Later counts are relative to this one, so the test does not fix how often a hidden host
    // evaluates while its body is set.
    const int afterBody = evaluations;
    EXPECT_FALSE(hosted->isWaitingForFrame());
    width = 20;
    hosted->refresh();
    frameLater();
    EXPECT_EQ(evaluations, afterBody);

    window.show();
    // The evaluation runs within show() itself, as no event is sent here, and it takes up the
    // width that changed while the window was hidden.
    EXPECT_EQ(evaluations, afterBody + 1);
    EXPECT_EQ(hosted->fittingSize(), QSizeF(20, 10));
    EXPECT_TRUE(hosted->isWaitingForFrame());
    frameLater();
    EXPECT_EQ(evaluations, afterBody + 2);

    window.hide();
    EXPECT_FALSE(hosted->isWaitingForFrame());
    // Hiding also takes back the timer that was pending, so the scheduler has nothing left to
    // fire.
    EXPECT_EQ(scheduler.activeCount(), 0);
    width = 30;
    hosted->refresh();
    frameLater();
    EXPECT_EQ(evaluations, afterBody + 2);
    window.show();
    EXPECT_EQ(hosted->fittingSize(), QSizeF(30, 10));
}

TEST_F(HostFixture, ScopedValuesMoveApartAndAppearFromTheirStart)
{
    bool open = false;
    QRectF cards[2];
    QColor tint;
    ColorScheme scheme = ColorScheme::light;
    host.setBody([&](Context& context) {
        for (int card = 0; card < 2; ++card) {
            const QRectF target = card == 0 && open ? QRectF(0, 0, 100, 40) : QRectF(0, 0, 50, 20);
            // Both cards use the name "frame", and the scope keeps their values apart: only card 0
            // moves when its target changes.
            cards[card] = context.scope(QString::number(card)).animated("frame", target, Animation::linear(1));
        }
        // The last argument is where the value starts when it first appears, so the tint leaves
        // black for white at once. The cards give no start and stand at their targets.
        tint = context.animated("tint", QColor(Qt::white), Animation::linear(1), QColor(Qt::black));
        scheme = context.environment().colorScheme;
        return box(10, 10);
    });
    EXPECT_EQ(tint, QColor(Qt::black));
    EXPECT_EQ(cards[0], QRectF(0, 0, 50, 20));

    open = true;
    refresh();
    clock.advance(0.5);
    frame();
    // Halfway from 50 by 20 to 100 by 40. The tint set out at the same clock time, at the first
    // evaluation, and is halfway as well.
    EXPECT_EQ(cards[0], QRectF(0, 0, 75, 30));
    EXPECT_EQ(cards[1], QRectF(0, 0, 50, 20));
    EXPECT_NEAR(tint.redF(), 0.5, 0.01);

    host.setColorScheme(ColorScheme::dark);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(scheme, ColorScheme::dark);
}

TEST(Animation, EasesInAndOut)
{
    EXPECT_DOUBLE_EQ(easeInOut(0), 0);
    EXPECT_NEAR(easeInOut(0.5), 0.5, 1e-9);
    EXPECT_NEAR(easeInOut(0.25), 0.1291, 0.001);
    EXPECT_NEAR(easeInOut(0.75), 1 - easeInOut(0.25), 1e-9);
    // progress() takes seconds, not a share: 3 seconds of a 2-second run are past its end and stay
    // at 1, and half a second of 2 is a quarter.
    EXPECT_DOUBLE_EQ(Animation::easeInOut(2).progress(3), 1);
    EXPECT_DOUBLE_EQ(Animation::linear(2).progress(0.5), 0.25);
}

TEST_F(HostFixture, TimelinesFollowReduceMotion)
{
    host.setBody([&](Context& context) {
        // The timeline() call is what asks for the next frame. With reduced motion the condition
        // skips it, so the frames stop.
        const double opacity = context.reduceMotion() ? 1 : 0.5 + 0.5 * std::sin(context.timeline(1.0 / 30));
        return box(10, 10).opacity(opacity);
    });
    frame();
    EXPECT_TRUE(host.isWaitingForFrame());
    scheduler.advance(1.0 / 30);
    reduceMotion.set(true);
    frame();
    EXPECT_FALSE(host.isWaitingForFrame());
}

TEST_F(HostFixture, ForgetsTheStateOfViewsThatWentAway)
{
    bool showsFilm = true;
    double start = 0;
    host.setBody([&](Context& context) {
        // The second argument counts only when the store holds nothing under this name, so at
        // clock time 5 the film still has its first time, 0.
        if (showsFilm)
            start = context.store().value<double>("film.start", context.now());
        return box(10, 10);
    });
    clock.advance(5);
    refresh();
    EXPECT_EQ(start, 0);
    showsFilm = false;
    // This evaluation does not read the value, and that is enough to drop it. The next read starts
    // afresh at the present time, 5; without this refresh it would still find 0.
    refresh();
    showsFilm = true;
    refresh();
    EXPECT_EQ(start, 5);
}

TEST_F(HostFixture, ClicksRunTheButtonUnderThePointer)
{
    int dashboard = 0, settings = 0;
    host.resize(100, 40);
    host.setBody([&](Context&) {
        // The buttons span 0 to 40 and 60 to 100, so a point at x = 50 falls in the gap between
        // them. The 36 by 36 box is the first button's label while it is pressed.
        return hstack({button(box(40, 40), [&] { ++dashboard; }, Shape::rectangle(), true, box(36, 36)),
                       button(box(40, 40), [&] { ++settings; }, Shape::circle(), false)},
                      20);
    });
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    QTest::mousePress(&host, Qt::LeftButton, {}, QPoint(20, 20));
    const Placed* pressed = host.placed().find(host.placed().buttonAt({20, 20})->identity);
    EXPECT_EQ(pressed->children[0].rect.size(), QSizeF(36, 36));
    QTest::mouseRelease(&host, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(dashboard, 1);
    // The button is looked up again instead of read through `pressed`, as the release places its
    // normal label anew.
    EXPECT_EQ(host.placed().buttonAt({20, 20})->children[0].rect.size(), QSizeF(40, 40));

    // Released away from the button: no action.
    QTest::mousePress(&host, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(&host, QPoint(50, 20));
    QTest::mouseRelease(&host, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(dashboard, 1);

    // This is the middle of the circle, so its shape is not what keeps the action from running:
    // the button is disabled.
    QTest::mouseClick(&host, Qt::LeftButton, {}, QPoint(80, 20));
    EXPECT_EQ(settings, 0);
}

TEST_F(HostFixture, TabMovesOverButtonsAndSpaceOrReturnPressThem)
{
    std::vector<QString> pressed;
    // The lambda copies `name`, a parameter that is gone once action() returns, and refers to the
    // list, which lives as long as the test.
    const auto action = [&](const char* name) { return [&pressed, name] { pressed.push_back(name); }; };
    host.resize(200, 40);
    host.setBody([&](Context&) {
        return hstack({button(box(40, 40), action("retirar")), button(box(40, 40), action("apagado"), Shape(), false),
                       button(box(40, 40), action("pausar"))});
    });
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    host.setFocus();

    QTest::keyClick(&host, Qt::Key_Return); // nothing focused yet
    QTest::keyClick(&host, Qt::Key_Tab);
    QTest::keyClick(&host, Qt::Key_Return);
    QTest::keyClick(&host, Qt::Key_Tab); // over the disabled one
    QTest::keyClick(&host, Qt::Key_Space);
    QTest::keyClick(&host, Qt::Key_Tab); // around to the first
    QTest::keyClick(&host, Qt::Key_Escape);
    // Return without a focused button adds nothing, nor does Escape, which also leaves the focus
    // on the first button.
    EXPECT_EQ(pressed, (std::vector<QString>{"retirar", "pausar"}));
    EXPECT_EQ(host.focusedButton(), host.placed().enabledButtons().front()->identity);
}

TEST_F(HostFixture, TheScreenReaderSeesLabelsAndRolesButNotHiddenViews)
{
    const TextStyle style;
    host.resize(300, 40);
    host.setBody([&](Context&) {
        return hstack({text("Tu balance", style), text("decoración", style).with(accessibilityHidden()),
                       button(text("Retirar", style), [] {}),
                       button(symbol("xmark", 12, Qt::black), [] {}).with(accessibilityLabel("Cerrar"))});
    });
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&host);
    ASSERT_NE(window, nullptr);
    // Four views give three elements: the hidden text is left out, and the text inside a button
    // becomes the button's name, not an element of its own.
    ASSERT_EQ(window->childCount(), 3);
    const auto element = [&](int index) {
        QAccessibleInterface* child = window->child(index);
        return std::pair(child->text(QAccessible::Name), child->role());
    };
    EXPECT_EQ(element(0), std::pair(QString("Tu balance"), QAccessible::StaticText));
    EXPECT_EQ(element(1), std::pair(QString("Retirar"), QAccessible::Button));
    EXPECT_EQ(element(2), std::pair(QString("Cerrar"), QAccessible::Button));
    EXPECT_EQ(window->indexOfChild(window->child(1)), 1);
}

TEST_F(HostFixture, RepaintsOnlyWhatChanged)
{
    QString count = QStringLiteral("1");
    host.setBody([&](Context&) {
        return vstack({text(count, TextStyle{.font = {14}}), box(120, 80)}, 10).frame(200, 120, Alignment::topLeading());
    });
    host.resize(200, 120);
    host.show();
    PaintedAreas areas;
    // In place before the events are processed, so that it sees the first paint, which must cover
    // the whole host.
    host.installEventFilter(&areas);
    QCoreApplication::processEvents();
    EXPECT_TRUE(areas.painted.contains(QRect(0, 0, 200, 120)));

    areas.painted = QRegion();
    count = QStringLiteral("2");
    refresh();
    QCoreApplication::processEvents();
    EXPECT_FALSE(areas.painted.isEmpty());
    EXPECT_FALSE(areas.painted.intersects(QRect(0, 40, 120, 80))); // the box below

    // The body gives an equal view this time, and evaluating it must not repaint anything.
    areas.painted = QRegion();
    refresh();
    QCoreApplication::processEvents();
    EXPECT_TRUE(areas.painted.isEmpty());
}
