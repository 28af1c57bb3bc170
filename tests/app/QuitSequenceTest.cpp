#include "tallomar/app/QuitSequence.h"

#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"

#include <csignal>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

using tallomar::QuitSequence;

namespace {

struct QuitWorld {
    platform::sim::ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    platform::sim::ManualScheduler scheduler{clock};
    int shutDowns = 0;
    bool sending = false; // a request on its way
    bool saving = false;  // a file being written
    int exits = 0;
    // What the sequence told, in order: "waited" (the session manager's answer) and "exit".
    std::vector<std::string> told;
    QuitSequence sequence{scheduler,
                          {[this] { ++shutDowns; }, [this] { return sending || saving; }, [this] { return saving; },
                           [this] {
                               ++exits;
                               told.push_back("exit");
                           }}};

    void endSession()
    {
        sequence.requestBySessionEnd([this] { told.push_back("waited"); });
    }
};

} // namespace

TEST(QuitSequence, ShutsDownOnceThenExitsWhenTheRequestsAreAnsweredOrTheWaitRunsOut)
{
    struct Case {
        const char* what;
        bool sendingAtQuit;
        double answeredAfter; // seconds after the quit; beyond the bound means never
        double exitsAfter;
    };
    const Case cases[] = {
        {"nothing on its way", false, 0, 0},
        {"answered soon", true, 0.3, 0.3},
        {"never answered", true, 60, QuitSequence::waitBoundSeconds},
    };
    for (const Case& c : cases) {
        QuitWorld w;
        w.sending = c.sendingAtQuit;
        w.sequence.request();
        EXPECT_EQ(w.shutDowns, 1) << c.what;
        EXPECT_TRUE(w.sequence.hasStarted()) << c.what;
        const auto answered = w.scheduler.after(c.answeredAfter, [&w] { w.sending = false; });
        // Just before it is due nothing has ended; at its time it has, once.
        if (c.exitsAfter > 0) {
            w.scheduler.advance(c.exitsAfter - 0.01);
            EXPECT_EQ(w.exits, 0) << c.what;
        }
        w.scheduler.advance(c.exitsAfter > 0 ? 0.06 : 0);
        EXPECT_EQ(w.exits, 1) << c.what;
        w.scheduler.advance(10);
        EXPECT_EQ(w.exits, 1) << c.what;
        EXPECT_EQ(w.shutDowns, 1) << c.what;
    }
}

TEST(QuitSequence, AskedAgainWhileItWaitsItExitsAtOnce)
{
    QuitWorld w;
    w.sending = true;
    w.sequence.request();
    w.scheduler.advance(0.5);
    EXPECT_EQ(w.exits, 0);
    w.sequence.request();
    EXPECT_EQ(w.exits, 1);
    EXPECT_EQ(w.shutDowns, 1);
    w.sequence.request();
    w.scheduler.advance(QuitSequence::waitBoundSeconds);
    EXPECT_EQ(w.exits, 1);
}

// A logout sends SIGTERM and SIGHUP at once: the second is not a hurry. Only the user asking
// again (Control-Q, the menu, a second Control-C) cuts the wait short.
TEST(QuitSequence, OnlyTheUserAskingAgainCutsTheWaitShort)
{
    struct Case {
        const char* what;
        std::function<void(QuitSequence&)> first;
        std::function<void(QuitSequence&)> again;
        double exitsAfter;
    };
    const auto bySignal = [](int signal) { return [signal](QuitSequence& s) { s.requestBySignal(signal); }; };
    const auto byUser = [](QuitSequence& s) { s.request(); };
    const Case cases[] = {
        {"a logout: SIGTERM then SIGHUP", bySignal(SIGTERM), bySignal(SIGHUP), QuitSequence::waitBoundSeconds},
        {"SIGHUP then SIGTERM", bySignal(SIGHUP), bySignal(SIGTERM), QuitSequence::waitBoundSeconds},
        {"SIGTERM twice", bySignal(SIGTERM), bySignal(SIGTERM), QuitSequence::waitBoundSeconds},
        {"Control-Q then a logout", byUser, bySignal(SIGTERM), QuitSequence::waitBoundSeconds},
        {"Control-C twice", bySignal(SIGINT), bySignal(SIGINT), 0},
        {"a logout then Control-Q", bySignal(SIGTERM), byUser, 0},
    };
    for (const Case& c : cases) {
        QuitWorld w;
        w.sending = true;
        c.first(w.sequence);
        EXPECT_EQ(w.shutDowns, 1) << c.what;
        c.again(w.sequence);
        EXPECT_EQ(w.shutDowns, 1) << c.what;
        if (c.exitsAfter > 0) {
            EXPECT_EQ(w.exits, 0) << c.what;
            w.scheduler.advance(c.exitsAfter - 0.01);
            EXPECT_EQ(w.exits, 0) << c.what;
            w.scheduler.advance(0.06);
        }
        EXPECT_EQ(w.exits, 1) << c.what;
    }
}

// Asked again, the user skips the wait for the server, not the saves the shut-down started;
// a save stuck on its disk still ends at the first quit's bound.
TEST(QuitSequence, AskedAgainByTheUserItStillWaitsForTheSaves)
{
    struct Case {
        const char* what;
        double savedAfter; // seconds after the second request; beyond the bound means never
        double exitsAfter;
    };
    const double askedAgainAt = 0.5;
    const Case cases[] = {
        {"the saves end soon", 0.2, 0.2},
        {"a save stuck on its disk", 60, QuitSequence::waitBoundSeconds - askedAgainAt},
    };
    for (const Case& c : cases) {
        QuitWorld w;
        w.sending = true;
        w.saving = true;
        w.sequence.request();
        w.scheduler.advance(askedAgainAt);
        w.sequence.request();
        const auto saved = w.scheduler.after(c.savedAfter, [&w] { w.saving = false; });
        w.scheduler.advance(c.exitsAfter - 0.01);
        EXPECT_EQ(w.exits, 0) << c.what;
        w.scheduler.advance(0.06);
        EXPECT_EQ(w.exits, 1) << c.what;
        EXPECT_TRUE(w.sending) << c.what << ": the server was not waited for";
    }
}

// The session manager ends the display once told: the shut-down's requests and saves get their
// wait first, however the quit began, and the manager is told before the process ends.
TEST(QuitSequence, AtTheSessionsEndTheManagerIsToldWhenTheWaitIsOver)
{
    struct Case {
        const char* what;
        bool sendingAtEnd;
        std::function<void(QuitSequence&)> first; // what came before the session's end
        double answeredAfter;                     // beyond the bound means never
        double toldAfter;
    };
    const auto nothing = [](QuitSequence&) {};
    const auto sigterm = [](QuitSequence& s) { s.requestBySignal(SIGTERM); };
    const Case cases[] = {
        {"nothing on its way", false, nothing, 0, 0},
        {"answered soon", true, nothing, 0.3, 0.3},
        {"never answered", true, nothing, 60, QuitSequence::waitBoundSeconds},
        {"a logout's SIGTERM came first", true, sigterm, 0.3, 0.3},
    };
    for (const Case& c : cases) {
        QuitWorld w;
        w.sending = c.sendingAtEnd;
        c.first(w.sequence);
        w.endSession();
        EXPECT_EQ(w.shutDowns, 1) << c.what;
        const auto answered = w.scheduler.after(c.answeredAfter, [&w] { w.sending = false; });
        if (c.toldAfter > 0) {
            w.scheduler.advance(c.toldAfter - 0.01);
            EXPECT_TRUE(w.told.empty()) << c.what;
            w.scheduler.advance(0.06);
        }
        EXPECT_EQ(w.told, (std::vector<std::string>{"waited", "exit"})) << c.what;
        w.endSession();
        EXPECT_EQ(w.told.back(), "waited") << c.what << ": a manager asking after the exit is told at once";
    }
}
