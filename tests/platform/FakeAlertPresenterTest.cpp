/*
 * Scripts the fake alert with a button title and checks that run returns the index of that button,
 * or no value when the title is absent or unset. The presenter also keeps the alerts it was given.
 */
#include "platform/sim/FakeAlertPresenter.h"

#include <gtest/gtest.h>

using platform::Alert;
using platform::sim::FakeAlertPresenter;

TEST(FakeAlertPresenter, AnswersTheButtonTheTestNamesElseNoChoice)
{
    const Alert disable{.title = "¿Apagar tallomar?",
                        .text = "Se cierra y dejas de ganar.",
                        .style = Alert::Style::warning,
                        .buttons = {{"Cancelar"}, {"Pausar el resto del día"}, {"Apagar", true}}};
    FakeAlertPresenter alerts;
    // Titles must match in full: "Pausar" only begins the second button's title, so it gives no
    // choice, while "Apagar" gives index 2.
    const std::vector<std::pair<std::optional<QString>, std::optional<int>>> cases{
        {"Cancelar", 0}, {"Apagar", 2}, {"Pausar", std::nullopt}, {std::nullopt, std::nullopt}};
    for (const auto& [answer, expected] : cases) {
        alerts.answer = answer;
        EXPECT_EQ(alerts.run(disable), expected) << answer.value_or("(closed)").toStdString();
    }
    // One presenter serves the four cases, so alerts that ended without a choice are recorded too.
    ASSERT_EQ(alerts.shown.size(), cases.size());
    EXPECT_EQ(alerts.shown.back(), disable);
}
