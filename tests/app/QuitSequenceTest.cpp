#include "tallomar/app/QuitSequence.h"

#include "platform/sim/ManualClock.h"
#include "platform/sim/ManualScheduler.h"
#include "platform/SerialQueue.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <unistd.h>

using tallomar::QuitSequence;

namespace {

struct QuitWorld {
    platform::sim::ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC)};
    platform::sim::ManualScheduler scheduler{clock};
    int shutDowns = 0;
    bool sending = false; // a request on its way
    bool saving = false;  // a file being written
    int exits = 0;
    // What the sequence told, in order: "waited" (the session manager's answer), "exit" and
    // "resume".
    std::vector<std::string> told;
    QuitSequence sequence{scheduler,
                          {[this] { ++shutDowns; }, [this] { return sending || saving; }, [this] { return saving; },
                           [this] {
                               ++exits;
                               told.push_back("exit");
                           },
                           [this] { told.push_back("resume"); }}};

    void endSession()
    {
        sequence.sessionWillEnd([this] { told.push_back("waited"); });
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
// wait first, however the quit began, and the manager is told before the process ends. The
// process ends at the manager's "die", or at once when a quit had begun already.
TEST(QuitSequence, AtTheSessionsEndTheManagerIsToldWhenTheWaitIsOver)
{
    struct Case {
        const char* what;
        bool sendingAtEnd;
        std::function<void(QuitSequence&)> first; // what came before the session's end
        double answeredAfter;                     // beyond the bound means never
        double toldAfter;
        std::vector<std::string> toldThen;        // before the manager says "die"
    };
    const auto nothing = [](QuitSequence&) {};
    const auto sigterm = [](QuitSequence& s) { s.requestBySignal(SIGTERM); };
    const std::vector<std::string> waited{"waited"};
    const std::vector<std::string> waitedAndExited{"waited", "exit"};
    const Case cases[] = {
        {"nothing on its way", false, nothing, 0, 0, waited},
        {"answered soon", true, nothing, 0.3, 0.3, waited},
        {"never answered", true, nothing, 60, QuitSequence::waitBoundSeconds, waited},
        {"a logout's SIGTERM came first", true, sigterm, 0.3, 0.3, waitedAndExited},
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
        EXPECT_EQ(w.told, c.toldThen) << c.what;
        w.scheduler.advance(10);
        EXPECT_EQ(w.told, c.toldThen) << c.what << ": only the manager ends the process";
        w.sequence.sessionDies();
        EXPECT_EQ(w.told, waitedAndExited) << c.what;
        w.endSession();
        EXPECT_EQ(w.told.back(), "waited") << c.what << ": a manager asking after the exit is told at once";
        EXPECT_EQ(w.shutDowns, 1) << c.what;
    }
}

// Another client cancels the logout: the shut-down is taken back and the program goes on, a
// manager still waiting being answered at once; a quit asked meanwhile by the user or the
// system is kept. A "die" while the wait runs ends the process when it is over.
TEST(QuitSequence, ACancelledLogoutGoesOnUnlessAQuitWasAsked)
{
    struct Case {
        const char* what;
        std::function<void(QuitWorld&)> duringTheLogout;
        std::vector<std::string> told;
    };
    const auto answered = [](QuitWorld& w) {
        w.sending = false;
        w.scheduler.advance(QuitSequence::checkSeconds);
        w.sequence.sessionGoesOn();
    };
    const auto stillWaiting = [](QuitWorld& w) { w.sequence.sessionGoesOn(); };
    const auto sigterm = [](QuitWorld& w) {
        w.sequence.requestBySignal(SIGTERM);
        w.sequence.sessionGoesOn();
    };
    const auto controlQ = [](QuitWorld& w) {
        w.sequence.request();
        w.sequence.sessionGoesOn();
    };
    const auto die = [](QuitWorld& w) {
        w.sequence.sessionDies();
        w.sequence.sessionGoesOn();
    };
    const Case cases[] = {
        {"cancelled once the manager was answered", answered, {"waited", "resume"}},
        {"cancelled while the wait runs", stillWaiting, {"waited", "resume"}},
        {"a SIGTERM came in the logout", sigterm, {"waited", "exit"}},
        {"the user quit in the logout", controlQ, {"waited", "exit"}},
        {"told to die while the wait runs", die, {"waited", "exit"}},
    };
    for (const Case& c : cases) {
        QuitWorld w;
        w.sending = true;
        w.endSession();
        c.duringTheLogout(w);
        w.scheduler.advance(QuitSequence::waitBoundSeconds + 1);
        EXPECT_EQ(w.told, c.told) << c.what;
        EXPECT_EQ(w.shutDowns, 1) << c.what;
        if (c.told.back() != "resume")
            continue;
        EXPECT_FALSE(w.sequence.hasStarted()) << c.what;
        // Going on, it ends as ever: another logout, or a quit, shuts it down anew.
        w.sending = false;
        w.sequence.requestBySignal(SIGTERM);
        EXPECT_EQ(w.shutDowns, 2) << c.what;
        EXPECT_EQ(w.told.back(), "exit") << c.what;
    }
}

// A writer stuck on its disk at the end: the process ends without waiting for it, and what must
// run last (the installed update's start) runs first.
TEST(QuitSequenceDeathTest, AWriterStuckAtTheEndLetsWhatRunsLastRunBeforeTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::SerialQueue stuck("stuck");
            stuck.post([] {
                for (;;)
                    ::pause();
            });
            QuitSequence::endIfWritersStuck(3, std::chrono::milliseconds(20),
                                            [] { std::fputs("lastly\n", stderr); });
            std::fputs("returned\n", stderr);
            std::_Exit(9);
        },
        testing::ExitedWithCode(3), "lastly");
}
