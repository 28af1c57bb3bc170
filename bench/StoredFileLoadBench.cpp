// Loading the stored files at launch, each as large as a stored file may be: the time on the
// main thread, and the peak growth of resident memory during a load against the file's size
// (`peakGrowthPerFileByte`; a whole JSON tree of the file would be some forty).
#include "BenchMain.h"

#include "platform/StoredFile.h"
#include "platform/sim/FakeSecretStore.h"
#include "platform/sim/ManualClock.h"
#include "support/TestConfig.h"
#include "tallomar/core/HttpClient.h"
#include "tallomar/core/Keychain.h"
#include "tallomar/engine/ActivityProfile.h"
#include "tallomar/engine/EarningsStore.h"

#include <QFile>
#include <fstream>
#include <malloc.h>
#include <string>

using namespace tallomar;

namespace {

// A figure of /proc/self/status, in kilobytes: "VmRSS" now, "VmHWM" the peak.
double residentKilobytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0)
            return std::stod(line.substr(name.size() + 1));
    }
    return 0;
}

// Memory the last load freed goes back to the system, and the peak starts again from what is
// resident then.
void resetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Rows made by `row(i)` between `head` and `tail`, as many as fit under the cap, written as
// they are made so that the text itself never sits in memory; answers the file's size.
qint64 writeFileUnderTheCap(const QString& path, const QByteArray& head, const std::function<QByteArray(int)>& row,
                            const QByteArray& tail)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    qint64 size = file.write(head);
    for (int i = 0;; ++i) {
        const QByteArray next = (i ? "," : "") + row(i);
        if (size + next.size() + tail.size() > platform::StoredFile::maxBytes)
            break;
        size += file.write(next);
    }
    return size + file.write(tail);
}

void measure(benchmark::State& state, qint64 fileSize, const std::function<void()>& load)
{
    double growth = 0;
    for (auto _ : state) {
        resetPeak();
        const double before = residentKilobytes("VmRSS");
        load();
        growth = std::max(growth, residentKilobytes("VmHWM") - before);
    }
    state.counters["peakGrowthPerFileByte"] = growth * 1024 / double(fileSize);
    state.counters["fileMB"] = double(fileSize) / (1024 * 1024);
}

void earnings(benchmark::State& state)
{
    testing_support::TestConfig settings;
    platform::sim::ManualClock clock;
    platform::sim::FakeSecretStore secrets;
    Keychain keychain(secrets, clock);
    HttpClient http;
    const qint64 size = writeFileUnderTheCap(
        settings.supportFile(EarningsStore::fileName), R"({"totalImpressions":139,"balanceMicros":8660000,"days":[)",
        [](int i) {
            return QByteArray(R"({"dayKey":"2026-03-01","date":794012400,"impressions":)") + QByteArray::number(i)
                + R"(,"amountUSD":0.25})";
        },
        "]}");
    measure(state, size, [&] {
        EarningsStore store(settings.config, keychain, http, clock, [] { return QTimeZone::utc(); });
        benchmark::DoNotOptimize(store.days().size());

    });
}

void activity(benchmark::State& state)
{
    testing_support::TestConfig settings;
    platform::sim::ManualClock clock;
    const qint64 size = writeFileUnderTheCap(
        settings.supportFile(ActivityProfile::fileName()), R"({"hours":{"9":{"eligibleSeconds":866,"impressions":139,"clicks":0}},"weekdayHour":{)",
        [](int i) { return "\"" + QByteArray::number(i) + "\":" + QByteArray::number(i); }, "}}");
    measure(state, size, [&] {
        ActivityProfile profile(settings.config, clock, [] { return QTimeZone::utc(); });
        benchmark::DoNotOptimize(profile.weekdayHour().size());
    });
}

} // namespace

BENCHMARK(earnings)->Unit(benchmark::kMillisecond);
BENCHMARK(activity)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
