/*
 * Runs the turn-off dialog once per row of a table, with a fake presenter that answers by button
 * title or closes without an answer. Each row gets its own running engine world, so a pause or a
 * quit cannot leak into the next. After the synchronous confirmation, the test checks the alert
 * shown, the activate and quit callbacks, the recorded events, the engine's pause and, last, the
 * server session.
 */
#include "engine/EngineWorld.h"
#include "platform/sim/FakeAlertPresenter.h"
#include "tallomar/app/DisableConfirmation.h"

using namespace tallomar;

namespace {

QStringList titles(const platform::Alert& alert)
{
    QStringList list;
    for (const auto& button : alert.buttons)
        list << button.title;
    return list;
}

} // namespace

TEST(DisableConfirmation, OnlyTheTurnOffButtonQuitsAndThePauseLastsUntilLocalMidnight)
{
    PresentationInputs signedIn;
    signedIn.signedIn = true;
    signedIn.bar = BarState::connecting();
    PresentationInputs virtualMac = signedIn;
    // The one input that differs between the two sets; with it the dialog leaves out the pause
    // button.
    virtualMac.isVirtualMac = true;
    struct Case {
        const char* name;
        PresentationInputs inputs;
        std::optional<QString> answer; // none: closed with Escape or the window's close
        QStringList buttons;
        bool disabled;
        std::optional<QDateTime> snoozeUntil;
    };
    const QStringList three{"Cancelar", "Pausar el resto del día", "Apagar"};
    // 22:30 in Madrid: 5400 seconds until its midnight.
    const QDateTime now(QDate(2026, 3, 2), QTime(21, 30), Qt::UTC);
    // The same instant as 23:00 UTC on March 2. QDateTime compares instants, so the pause's end
    // may be held in another zone and still match.
    const QDateTime midnight(QDate(2026, 3, 3), QTime(0, 0), QTimeZone("Europe/Madrid"));
    const std::vector<Case> cases{
        {"turn off", signedIn, "Apagar", three, true, {}},
        {"turn off without a pause offered", virtualMac, "Apagar", {"Cancelar", "Apagar"}, true, {}},
        {"pause", signedIn, "Pausar el resto del día", three, false, midnight},
        {"cancel", signedIn, "Cancelar", three, false, {}},
        {"escape", signedIn, std::nullopt, three, false, {}},
        {"escape without a pause offered", virtualMac, std::nullopt, {"Cancelar", "Apagar"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineWorld w(now);
        w.startRunning();
        // Read before the dialog, so the check at the end looks up the session that was running
        // when it opened.
        const QString session = w.sessionClock().sessionID().value();
        platform::sim::FakeAlertPresenter alerts;
        alerts.answer = c.answer;
        DisableConfirmation confirmation({alerts, *w.engine, *w.events, w.clock, [&w] { return w.zone; }});
        confirmation.inputs = [&] { return c.inputs; };
        int activations = 0;
        int quits = 0;
        confirmation.activate = [&] { ++activations; };
        confirmation.quit = [&] { ++quits; };
        // Events recorded while the engine started lie before this mark and stay out of the count
        // of "disable".
        const std::size_t mark = w.recorded().size();

        confirmation.confirmDisable();

        ASSERT_EQ(alerts.shown.size(), 1u);
        const platform::Alert& shown = alerts.shown.front();
        EXPECT_EQ(shown.title, "¿Apagar tallomar?");
        EXPECT_EQ(shown.text, "Se cierra y dejas de ganar. Para volver, abre tallomar desde Aplicaciones.");
        EXPECT_EQ(shown.style, platform::Alert::Style::warning);
        EXPECT_EQ(titles(shown), c.buttons);
        // The last button is "Apagar" in both layouts, with three buttons or two.
        EXPECT_TRUE(shown.buttons.back().destructive);
        EXPECT_EQ(activations, 1);
        EXPECT_EQ(quits, c.disabled ? 1 : 0);
        const auto names = EngineWorld::namesOf(w.recordedSince(mark));
        EXPECT_EQ(std::count(names.begin(), names.end(), "disable"), c.disabled ? 1 : 0);
        EXPECT_EQ(w.engine->pause().isSnoozed, c.snoozeUntil.has_value());
        EXPECT_EQ(w.engine->pause().snoozeUntil, c.snoozeUntil);
        // Turning off ends the server session; anything else keeps it.
        QCoreApplication::processEvents();
        // The session's end arrives asynchronously, so turning off waits up to five seconds for
        // it. The other answers expect false and check without waiting, after pending events have
        // run.
        EXPECT_EQ(QTest::qWaitFor([&] { return w.sessions.session(session)->ended; }, c.disabled ? 5000 : 0), c.disabled);
    }
}
