/*
 * Builds the pause choices and binds each to a snooze of the engine. The clock is read once, when
 * the menu is made.
 */
#include "tallomar/menubar/model/PauseMenu.h"

#include "platform/Clock.h"
#include "tallomar/engine/AdEngine.h"

#include <QPointer>

namespace tallomar::PauseMenu {

std::vector<PauseOption> options(const QDateTime& now, const QTimeZone& zone)
{
    // The day's start is asked of the zone because a clock change can skip midnight or alter the
    // day's length. At 21:30 on an ordinary day this leaves 9000 seconds.
    const QDateTime tomorrow = now.toTimeZone(zone).date().addDays(1).startOfDay(zone);
    return {
        {QStringLiteral("30 minutos"), 1800},
        {QStringLiteral("2 horas"), 7200},
        {QStringLiteral("6 horas"), 21600},
        {QStringLiteral("El resto del día"), double(now.msecsTo(tomorrow)) / 1000},
        {QStringLiteral("Hasta que yo reanude"), std::nullopt},
    };
}

ClosureMenu make(AdEngine& engine, const platform::Clock& clock, const QTimeZone& zone)
{
    ClosureMenu menu;
    // QPointer turns null when the engine is destroyed, so a menu that outlives it does nothing.
    const QPointer<AdEngine> target(&engine);
    for (const PauseOption& option : options(clock.now(), zone)) {
        if (!option.duration)
            menu.add(ClosureMenuItem::separator());
        menu.add(ClosureMenuItem(option.title, [target, duration = option.duration] {
            if (target)
                target->snooze(duration);
        }));
    }
    return menu;
}

} // namespace tallomar::PauseMenu
