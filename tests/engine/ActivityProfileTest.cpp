/*
 * Exercises the hourly record of activity in three respects: the events sent when an hour closes,
 * the running totals, and the file that carries the totals to the next launch. The fixture hands
 * every profile the same support directory, clock and zone, so building a second profile acts as a
 * relaunch that reads what the first one saved. Saves finish in the background, which is why tests
 * call waitForSaves() before looking at the disk. Events collect in one shared list that a test
 * has to clear between cases.
 */
#include "support/TestConfig.h"
#include "platform/StoredFile.h"
#include "platform/StoredJson.h"
#include "platform/sim/ManualClock.h"
#include "support/SmallFileSystem.h"
#include "support/StderrLines.h"
#include "tallomar/engine/ActivityProfile.h"

#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace tallomar;

namespace {

const QTimeZone utc(0);
const QTimeZone plusNine(9 * 3600);

// 2026-03-02 is a Monday.
QDateTime at(int day, int hour, int minute, int second = 0, const QTimeZone& zone = utc)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second), zone);
}

struct Reported {
    std::string hourKey;
    int hour;
    // Sunday is 1, so Monday 2 March gives 2 and Sunday 8 March gives 1.
    int weekday;
    std::string timezone;
    qint64 seconds, impressions, clicks;
    friend bool operator==(const Reported&, const Reported&) = default;
};

std::ostream& operator<<(std::ostream& out, const Reported& r)
{
    return out << r.hourKey << " h" << r.hour << " wd" << r.weekday << " " << r.timezone << " s" << r.seconds
               << " i" << r.impressions << " c" << r.clicks;
}

struct ProfileFixture : ::testing::Test {
    testing_support::TestConfig config;
    // Nothing in these tests moves this clock; recorded times are passed in explicitly. It still
    // matters for the name of a file set aside, which carries 09:00:00 UTC.
    platform::sim::ManualClock clock{at(2, 9, 0)};
    QTimeZone zone = utc;
    std::vector<Reported> reported;

    std::unique_ptr<ActivityProfile> makeProfile()
    {
        // The zone is read through the fixture at the moment of the call, so assigning to it
        // changes the zone of a profile that already exists.
        auto profile = std::make_unique<ActivityProfile>(config.config, clock, [this] { return zone; });
        profile->trackEvent = [this](EventName name, const nlohmann::json& p) {
            ASSERT_EQ(name, EventName::activity_hour);
            // The exact count makes a field added to the event fail here, since the lookups below
            // would not notice it.
            ASSERT_EQ(p.size(), 7u);
            reported.push_back({p.at("hour_key"), p.at("hour"), p.at("weekday"), p.at("timezone"),
                                p.at("eligible_seconds"), p.at("impressions"), p.at("clicks")});
        };
        return profile;
    }

    QByteArray writeFile(const QByteArray& text)
    {
        // Opening for writing truncates, so a file saved by an earlier profile is fully replaced.
        // The file closes when this function returns, before a profile is built on it.
        QFile file(config.supportFile(ActivityProfile::fileName()));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return text;
    }
};

} // namespace

TEST_F(ProfileFixture, OpenHourIsReportedWhenALaterHourBegins)
{
    enum Kind { second, impression, click, stop, moveToPlusNine };
    struct Step {
        // For stop and moveToPlusNine the time is ignored, so those steps leave it empty.
        Kind kind;
        QDateTime at;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Reported> expected;
    };
    // The activity that opens a new hour closes the old one and is not part of its report: seconds
    // at 10:00:00, 10:59:59 and 11:00:00 report 2 for hour 10. In the zone case 10:11 UTC becomes
    // 19:11, so hour 10 closes under its old key, but with the zone name in force when it is sent.
    // Stop then closes hour 19.
    const std::vector<Case> cases{
        {"first second opens its hour silently", {{second, at(2, 10, 0, 5)}}, {}},
        {"next hour reports the previous one",
         {{second, at(2, 10, 0)}, {impression, at(2, 10, 30)}, {second, at(2, 10, 59, 59)},
          {click, at(2, 10, 59, 59)}, {second, at(2, 11, 0)}},
         {{"2026-03-02-10", 10, 2, "UTC", 2, 1, 1}}},
        {"skipped hours are not reported",
         {{second, at(2, 10, 15)}, {second, at(2, 14, 20)}},
         {{"2026-03-02-10", 10, 2, "UTC", 1, 0, 0}}},
        {"midnight keeps the weekday of the hour reported",
         {{second, at(2, 23, 40)}, {second, at(3, 0, 5)}},
         {{"2026-03-02-23", 23, 2, "UTC", 1, 0, 0}}},
        {"a clock set back within the hour counts as one hour",
         {{second, at(2, 10, 40)}, {second, at(2, 10, 10)}, {second, at(2, 11, 0)}},
         {{"2026-03-02-10", 10, 2, "UTC", 2, 0, 0}}},
        {"a new time zone closes the hour under its old key",
         {{second, at(2, 10, 10)}, {moveToPlusNine, {}}, {second, at(2, 10, 11)}, {stop, {}}},
         {{"2026-03-02-10", 10, 2, "UTC+09", 1, 0, 0}, {"2026-03-02-19", 19, 2, "UTC+09", 1, 0, 0}}},
        {"a second stop reports nothing; later activity in the hour reports again",
         {{second, at(2, 10, 10)}, {stop, {}}, {stop, {}}, {click, at(2, 10, 20)}, {second, at(2, 12, 0)}},
         {{"2026-03-02-10", 10, 2, "UTC", 1, 0, 0}, {"2026-03-02-10", 10, 2, "UTC", 0, 0, 1}}},
        {"stop before any activity", {{stop, {}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have moved the zone, and the list still holds its reports.
        zone = utc;
        reported.clear();
        auto profile = makeProfile();
        for (const auto& step : c.steps) {
            switch (step.kind) {
            case second: profile->recordEligibleSecond(step.at); break;
            case impression: profile->recordImpression(step.at); break;
            case click: profile->recordClick(step.at); break;
            case stop: profile->flushOpenHour(); break;
            case moveToPlusNine: zone = plusNine; break;
            }
        }
        EXPECT_EQ(reported, c.expected);
    }
}

TEST_F(ProfileFixture, TotalsByHourAndWeekdayHour)
{
    zone = plusNine;
    auto profile = makeProfile();
    profile->recordEligibleSecond(at(2, 0, 30)); // 09:30 on Monday in +09:00
    profile->recordEligibleSecond(at(2, 0, 31));
    profile->recordImpression(at(2, 0, 32));
    profile->recordEligibleSecond(at(7, 15, 0)); // 00:00 on Sunday 8 March in +09:00
    profile->recordClick(at(7, 15, 1));

    // The values are seconds, impressions and clicks. Weekday-hour totals count seconds alone:
    // hour 9 has two seconds and an impression, and "2-9" is still 2.
    const std::map<int, HourStats> hours{{9, {2, 1, 0}}, {0, {1, 0, 1}}};
    const std::map<QString, qint64> weekdayHour{{"2-9", 2}, {"1-0", 1}};
    EXPECT_EQ(profile->hours(), hours);
    EXPECT_EQ(profile->weekdayHour(), weekdayHour);
    EXPECT_EQ(profile->firstSeen(), at(2, 0, 30));
}

TEST_F(ProfileFixture, SavesAfterThirtyChanges)
{
    auto profile = makeProfile();
    const QString path = config.supportFile(ActivityProfile::fileName());
    for (int i = 0; i < 29; ++i)
        profile->recordEligibleSecond(at(2, 10, 0, i));
    // Waiting first gives the missing file its meaning: a save already under way would have
    // finished by now.
    profile->waitForSaves();
    EXPECT_FALSE(QFile::exists(path));

    profile->recordEligibleSecond(at(2, 10, 0, 29));
    profile->waitForSaves();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto saved = nlohmann::json::parse(file.readAll().toStdString());
    EXPECT_EQ(saved["hours"]["10"]["eligibleSeconds"], 30);
    // The weekday-hour count of the 30th second waits for the next save.
    EXPECT_EQ(saved["weekdayHour"]["2-10"], 29);
}

TEST_F(ProfileFixture, FileRoundTrip)
{
    auto profile = makeProfile();
    // The quarter second checks that the fraction survives the file, and it is exact in binary, so
    // reloading can compare for equality.
    profile->recordEligibleSecond(QDateTime(QDate(2026, 3, 2), QTime(7, 0, 0, 250), utc));
    profile->recordImpression(at(2, 7, 1));
    // This click opens an hour with no eligible seconds, which must come back from the file as
    // well.
    profile->recordClick(at(2, 17, 1));
    profile->saveNow();
    profile->waitForSaves();

    QFile file(config.supportFile(ActivityProfile::fileName()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto saved = nlohmann::json::parse(file.readAll().toStdString());
    EXPECT_TRUE(saved["hours"].contains("7"));
    // Counted in seconds from the start of 2001 in UTC: 9191 days of 86400 seconds make 794102400,
    // and seven hours add 25200, plus the quarter second.
    EXPECT_DOUBLE_EQ(saved["firstSeen"].get<double>(), 794127600.25);

    auto reloaded = makeProfile();
    EXPECT_EQ(reloaded->hours(), profile->hours());
    EXPECT_EQ(reloaded->weekdayHour(), profile->weekdayHour());
    EXPECT_EQ(reloaded->firstSeen(), profile->firstSeen());
}

TEST_F(ProfileFixture, UnreadableFilesStartEmpty)
{
    const char* hours = R"("hours":{"7":{"eligibleSeconds":3,"impressions":1,"clicks":0}})";
    // The hours fragment is valid by itself, so an entry that contains it fails for one other
    // reason, and its good hours must be dropped too. The padding alone reaches maxBytes, so the
    // file exceeds it; the arrays reach maxNesting and the enclosing object adds one more level.
    const std::vector<QByteArray> unreadable{
        "",
        "not json",
        "[]",
        R"({"weekdayHour":{}})",
        QByteArray(R"({"weekdayHour":{},"hours":{"x":{"eligibleSeconds":1,"impressions":0,"clicks":0}}})"),
        QByteArray(R"({"weekdayHour":{},"hours":{"7":{"eligibleSeconds":1,"impressions":0}}})"),
        QByteArray("{") + hours + "}",
        QByteArray("{") + hours + R"(,"weekdayHour":{"2-7":"3"}})",
        QByteArray("{") + hours + R"(,"weekdayHour":{},"firstSeen":"yesterday"})",
        QByteArray("{") + hours + R"(,"weekdayHour":{},"firstSeen":1e16})",
        QByteArray("{") + hours + R"(,"weekdayHour":[]})",
        QByteArray("{") + hours + R"(,"weekdayHour":{},"note":")" + QByteArray(platform::StoredFile::maxBytes, ' ') + "\"}",
        QByteArray("{") + hours + R"(,"weekdayHour":{},"note":)" + QByteArray(platform::StoredJson::maxNesting, '[')
            + QByteArray(platform::StoredJson::maxNesting, ']') + "}",
    };
    const QDir folder(config.config.supportDirectory());
    for (const QByteArray& text : unreadable) {
        SCOPED_TRACE(text.left(200).toStdString());
        writeFile(text);
        auto profile = makeProfile();
        EXPECT_TRUE(profile->hours().empty());
        EXPECT_TRUE(profile->weekdayHour().empty());
        EXPECT_FALSE(profile->firstSeen());

        // The first save keeps the unreadable file aside; the next one only replaces its own.
        profile->saveNow();
        profile->saveNow();
        profile->waitForSaves();
        const QStringList kept = folder.entryList({"activity.json.unreadable-*"}, QDir::Files);
        // Joining the names checks that exactly one file was kept and makes indexing it below
        // valid. The time in the name comes from the fixture's clock.
        ASSERT_EQ(kept.join(' ').toStdString(), "activity.json.unreadable-20260302T090000Z") << "named for the save";
        QFile keptFile(folder.filePath(kept[0]));
        ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
        EXPECT_EQ(keptFile.readAll(), text);
        // The clock stands still, so the next entry's kept file would get this same name.
        keptFile.remove();
    }

    // The counterpart to the list above: the same hours with a valid weekday table do load. A
    // missing firstSeen is accepted and gets filled by the next recorded second.
    writeFile(QByteArray("{") + hours + R"(,"weekdayHour":{"2-7":3}})");
    auto profile = makeProfile();
    EXPECT_EQ(profile->hours().at(7), (HourStats{3, 1, 0}));
    EXPECT_EQ(profile->weekdayHour().at("2-7"), 3);
    EXPECT_FALSE(profile->firstSeen());
    profile->recordEligibleSecond(at(2, 7, 5));
    EXPECT_EQ(profile->firstSeen(), at(2, 7, 5));
}

TEST_F(ProfileFixture, AFullDiskKeepsTheLastGoodFileForTheNextLaunch)
{
    testing_support::SmallFileSystem disk(config.config.supportDirectory());
    // The small disk cannot be mounted in every environment, and without it fill() would have
    // nothing bounded to fill.
    if (!disk.isMounted())
        GTEST_SKIP() << disk.whyNot();
    auto profile = makeProfile();
    for (int second = 0; second < 866; ++second)
        profile->recordEligibleSecond(at(2, 9, 0).addSecs(second));
    for (int impression = 0; impression < 139; ++impression)
        profile->recordImpression(at(2, 9, 30));
    // Brings the file to exactly 866 seconds and 139 impressions, including whatever the periodic
    // saves had not yet written.
    profile->saveNow();
    profile->waitForSaves();

    disk.fill();
    // Sixty more seconds pass the thirty-change mark, so periodic saves are due besides the
    // explicit one, yet the failures may log one line in total. The wait belongs inside the
    // capture, or a late failure would escape it.
    const QStringList lines = testsupport::stderrLinesDuring([&] {
        for (int second = 0; second < 60; ++second)
            profile->recordEligibleSecond(at(2, 9, 30).addSecs(second));
        profile->saveNow();
        profile->waitForSaves();
    });
    EXPECT_EQ(lines.size(), 1) << lines.join('\n').toStdString();

    const auto relaunched = makeProfile();
    // Memory holds 926 seconds by now, but the file must still give the 866 of the last complete
    // save. A save that wrote over the file in place could have left it cut short.
    EXPECT_EQ(relaunched->hours().at(9), (HourStats{866, 139, 0}));
    EXPECT_TRUE(QDir(config.config.supportDirectory()).entryList({"activity.json.unreadable-*"}).isEmpty());
}
