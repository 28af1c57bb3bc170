/*
 * Opens modal alerts on a real display and answers them with typed keys, so the index run returns
 * is checked against the button a user would reach. The typing is set up before run, which holds
 * the test until the alert closes.
 */
#include "platform/native/QtAlertPresenter.h"
#include "integration/XdotoolWhenShown.h"

#include <QApplication>
#include <gtest/gtest.h>

using platform::Alert;
using platform::native::QtAlertPresenter;

TEST(QtAlertPresenter, AnswersTheButtonChosenAndNothingForEscape)
{
    const Alert alert{.title = "¿Apagar tallomar?",
                      .text = "Se cierra y dejas de ganar.",
                      .style = Alert::Style::warning,
                      .buttons = {{"Cancelar"}, {"Pausar el resto del día"}, {"Apagar", true}}};
    struct Case {
        const char* what;
        Alert alert;
        QStringList keys;
        std::optional<int> chosen;
    };
    Alert single = alert;
    single.buttons = {{"Aceptar"}};
    // Results are indexes into buttons: two Tabs and a space reach index 2 of three.
    const std::vector<Case> cases{
        {"Return takes the first button", alert, {"Return"}, 0},
        {"the last button", alert, {"Tab", "Tab", "space"}, 2},
        {"Escape", alert, {"Escape"}, std::nullopt},
        {"Escape with one button", single, {"Escape"}, std::nullopt},
    };
    QtAlertPresenter alerts;
    for (const auto& c : cases) {
        XdotoolWhenShown typing([] { return QApplication::activeModalWidget(); }, c.keys);
        EXPECT_EQ(alerts.run(c.alert), c.chosen) << c.what;
        EXPECT_TRUE(typing.sent()) << c.what;
    }
}
