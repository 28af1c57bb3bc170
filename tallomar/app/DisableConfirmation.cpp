/*
 * Builds the question and carries out the answer. confirmDisable() decides from the current state
 * whether a pause is offered, shows the alert and turns the chosen index back into a button title;
 * that title leads to a pause, a shut-down or nothing.
 */
#include "tallomar/app/DisableConfirmation.h"

#include "platform/AlertPresenter.h"
#include "platform/Clock.h"
#include "tallomar/engine/AdEngine.h"
#include "tallomar/engine/EventTracker.h"
#include "tallomar/menubar/model/WindowState.h"

namespace tallomar {

namespace {
const QString cancelTitle = QStringLiteral("Cancelar");
const QString pauseTitle = QStringLiteral("Pausar el resto del día");
const QString disableTitle = QStringLiteral("Apagar");
} // namespace

DisableConfirmation::DisableConfirmation(Services services) : services_(std::move(services)) {}

platform::Alert DisableConfirmation::alert(bool offersPause)
{
    platform::Alert alert{
        .title = QStringLiteral("¿Apagar tallomar?"),
        .text = QStringLiteral("Se cierra y dejas de ganar. Para volver, abre tallomar desde Aplicaciones."),
        .style = platform::Alert::Style::warning,
        .buttons = {{cancelTitle}},
    };
    // With the pause, switching off is button 2; without it, button 1. The answer is therefore
    // matched by title, not by a fixed index.
    if (offersPause)
        alert.buttons.push_back({pauseTitle});
    alert.buttons.push_back({disableTitle, true});
    return alert;
}

void DisableConfirmation::confirmDisable()
{
    const QTimeZone zone = services_.currentZone();
    const platform::Alert question = alert(WindowState::make(inputs(), zone).showsPause);
    activate();
    const std::optional<int> choice = services_.alerts.run(question);
    // Escape, the window's close and "Cancelar" leave everything as it was.
    if (!choice || *choice < 0 || std::size_t(*choice) >= question.buttons.size())
        return;
    const QString& chosen = question.buttons[std::size_t(*choice)].title;
    if (chosen == pauseTitle) {
        const QDateTime now = services_.clock.now();
        // The pause ends at the start of tomorrow in the user's zone, not 24 hours on: asked at
        // 22:30 on an ordinary day, it lasts 5400 seconds.
        const QDateTime tomorrow = now.toTimeZone(zone).date().addDays(1).startOfDay(zone);
        services_.engine.snooze(double(now.msecsTo(tomorrow)) / 1000);
    } else if (chosen == disableTitle) {
        // The event is tracked before the engine stops, and quit() comes last because it begins
        // the shut-down.
        services_.events.track(EventName::disable);
        services_.engine.stop();
        quit();
    }
}

} // namespace tallomar
