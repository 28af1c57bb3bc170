// "earnings.json" as a crash or another version may have left it: loading never fails, and
// the next save writes a file that loads back.
#include "FuzzInput.h"

#include "platform/sim/FakeSecretStore.h"
#include "platform/sim/ManualClock.h"
#include "support/TestConfig.h"
#include "tallomar/core/HttpClient.h"
#include "tallomar/core/Keychain.h"
#include "tallomar/engine/EarningsStore.h"

#include <QDir>
#include <QFile>

using namespace tallomar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // These live for the whole process and are shared by all inputs, so only the support folder is
    // reset between runs.
    static testing_support::TestConfig settings;
    static platform::sim::ManualClock clock;
    static platform::sim::FakeSecretStore secrets;
    static Keychain keychain(secrets, clock);
    static HttpClient http;
    const auto zone = [] { return QTimeZone::utc(); };

    // Anything an earlier input left in the folder would make a failure impossible to reproduce
    // from its own input.
    QDir(settings.config.supportDirectory()).removeRecursively();
    QDir().mkpath(settings.config.supportDirectory());
    {
        // The inner scope closes the file, so its bytes are on disk before the store loads them.
        QFile file(settings.supportFile(EarningsStore::fileName));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        file.write(fuzzInput(data, size));
    }
    {
        EarningsStore store(settings.config, keychain, http, clock, zone);
        store.last7Days();
        // Picks a balance different from the loaded one, so there is a real change to save: 1
        // becomes 2, anything else becomes 1.
        store.applyBalance(store.balanceMicros() == 1 ? 2 : 1);
        // The save has to finish before the second store reads the same file.
        store.flush();
        EarningsStore reloaded(settings.config, keychain, http, clock, zone);
        FUZZ_CHECK(reloaded.balanceMicros() == store.balanceMicros());
        FUZZ_CHECK(reloaded.days() == store.days());
    }
    return 0;
}
