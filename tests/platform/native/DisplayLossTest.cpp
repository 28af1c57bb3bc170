#include "platform/native/DisplayLoss.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

using platform::native::DisplayLoss;

// The X11 platform's word that the display is gone keeps what is local and ends the process
// with status 1 whatever the user's logging rules say; what they switch off stays unprinted, Qt's
// own word among it, and what they let through is printed as before.
TEST(DisplayLoss, KeepsWhatIsLocalWhateverTheLoggingRules)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* rules;
        const char* printed;
    };
    const char* everything = "an ordinary warning\nThe X11 connection broke \\(error 1\\)\\. Did the X11 server die\\?\nkept\n$";
    const Row rows[] = {
        {nullptr, everything},
        {"*.warning=false", "^kept\n$"},
        {"default.warning=false", "^kept\n$"},
        {"qt.*.warning=false;*.debug=false", everything},
    };
    const std::optional<QByteArray> userRules =
        qEnvironmentVariableIsSet("QT_LOGGING_RULES") ? std::optional(qgetenv("QT_LOGGING_RULES")) : std::nullopt;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rules ? row.rules : "no rules");
        // Read as the process that tells it starts.
        if (row.rules)
            qputenv("QT_LOGGING_RULES", row.rules);
        else
            qunsetenv("QT_LOGGING_RULES");
        EXPECT_EXIT(
            {
                const DisplayLoss loss([] { std::fputs("kept\n", stderr); });
                qWarning("an ordinary warning");
                qWarning("The X11 connection broke (error 1). Did the X11 server die?");
                std::_Exit(3);
            },
            ::testing::ExitedWithCode(1), row.printed);
    }
    if (userRules)
        qputenv("QT_LOGGING_RULES", *userRules);
    else
        qunsetenv("QT_LOGGING_RULES");
}
