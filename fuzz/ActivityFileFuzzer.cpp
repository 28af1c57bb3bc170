// "activity.json" as a crash or another version may have left it: loading never fails, and
// what loads is saved and loads back the same.
#include "FuzzInput.h"

#include "platform/sim/ManualClock.h"
#include "support/TestConfig.h"
#include "tallomar/engine/ActivityProfile.h"

#include <QDir>
#include <QFile>

using namespace tallomar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static testing_support::TestConfig settings;
    static platform::sim::ManualClock clock;
    const auto zone = [] { return QTimeZone::utc(); };

    QDir(settings.config.supportDirectory()).removeRecursively();
    QDir().mkpath(settings.config.supportDirectory());
    {
        QFile file(settings.supportFile(ActivityProfile::fileName()));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        file.write(fuzzInput(data, size));
    }
    ActivityProfile profile(settings.config, clock, zone);
    profile.saveNow();
    profile.waitForSaves();
    const ActivityProfile reloaded(settings.config, clock, zone);
    FUZZ_CHECK(reloaded.hours() == profile.hours());
    FUZZ_CHECK(reloaded.weekdayHour() == profile.weekdayHour());
    FUZZ_CHECK(reloaded.firstSeen() == profile.firstSeen());
    return 0;
}
