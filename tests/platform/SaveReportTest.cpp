/*
 * Feeds reportSave a sequence of failed and successful saves for two files and checks both its
 * return value and what it prints to stderr.
 */
#include "platform/SaveReport.h"
#include "support/StderrLines.h"

#include <gtest/gtest.h>

using platform::reportSave;

TEST(SaveReport, TellsAFailureOncePerFileUntilASaveOfItLands)
{
    struct Step {
        const char* file;
        bool fails;
        bool told;
    };
    // The success of /a prints nothing but makes its next failure news again. It does not do so
    // for /b, whose second failure stays quiet.
    const std::vector<Step> steps{
        {"/a", true, true},   {"/a", true, false}, {"/b", true, true}, {"/a", true, false},
        {"/a", false, false}, {"/a", true, true},  {"/b", true, false},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        const Step& step = steps[i];
        // What was already told is remembered between calls, so these paths must not be reported
        // by other tests in the same process.
        const QString path = QString("/report-test") + step.file;
        const std::optional<QString> error = step.fails ? std::optional<QString>("Disk quota exceeded") : std::nullopt;
        bool answer = true;
        const QStringList lines = testsupport::stderrLinesDuring([&] { answer = reportSave(path, error); });
        EXPECT_EQ(answer, !step.fails);
        const QStringList expected{"tallomar: could not save " + path + " (Disk quota exceeded); the previous copy is kept"};
        EXPECT_EQ(lines, step.told ? expected : QStringList{});
    }
}
