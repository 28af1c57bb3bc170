/*
 * Keeps lasting totals in memory and copies them to disk on a background queue, while a second set
 * of counts follows the open clock hour only. Each record call first rolls the hour, which reports
 * and clears the old counts when the key has changed, and then adds to both sets. Saves work on a
 * copy of the totals, so later changes do not reach a save already queued. The constructor loads
 * the file before anything can be recorded, and the file is taken whole or not at all.
 */
#include "tallomar/engine/ActivityProfile.h"

#include "platform/AtomicWrite.h"
#include "platform/Clock.h"
#include "platform/ReferenceDate.h"
#include "platform/StoredFile.h"
#include "platform/StoredJson.h"
#include "platform/UnreadableFile.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/DecodeError.h"
#include "tallomar/core/StrictJson.h"

#include <QDir>
#include <QRegularExpression>

namespace tallomar {
namespace {

constexpr int savesEveryChanges = 30;

// Keys are always Gregorian with ASCII digits, whatever the user's locale, so that the
// server and the file read the same text on every machine.
// Without a time-zone database, the C library's local time.
QDateTime inZone(const QDateTime& date, const QTimeZone& zone)
{
    return zone.isValid() ? date.toTimeZone(zone) : date.toLocalTime();
}

QString zoneIdentifier(const QTimeZone& zone)
{
    return QString::fromUtf8(zone.isValid() ? zone.id() : QTimeZone::systemTimeZoneId());
}

QString hourKey(const QDateTime& date, const QTimeZone& zone)
{
    const QDateTime local = inZone(date, zone);
    const QDate day = local.date();
    // 07:45 local gives a key ending in "-07". When clocks go back, both passes through the
    // repeated hour share one key.
    return QString::asprintf("%04d-%02d-%02d-%02d", day.year(), day.month(), day.day(), local.time().hour());
}

// Qt counts Monday as 1; the profile counts Sunday as 1.
int sundayFirstWeekday(const QDate& day) { return day.dayOfWeek() % 7 + 1; }

struct Parts {
    int weekday = 1;
    int hour = 0;
};

Parts partsOf(const QDateTime& date, const QTimeZone& zone)
{
    const QDateTime local = inZone(date, zone);
    // An invalid date counts as Sunday, hour 0.
    if (!local.isValid())
        return {};
    return {sundayFirstWeekday(local.date()), local.time().hour()};
}

QString weekdayHourKey(const Parts& parts) { return QString::asprintf("%d-%d", parts.weekday, parts.hour); }

// The day an hour key names, when it is one.
std::optional<QDate> dayOfHourKey(const QString& key)
{
    // Years may have more than four digits. Unlike "$", "\z" also refuses a key with a newline at
    // its end.
    static const QRegularExpression pattern(R"(^([0-9]{4,})-([0-9]{2})-([0-9]{2})-([0-9]{2})\z)");
    const auto match = pattern.match(key);
    if (!match.hasMatch() || match.captured(4).toInt() > 23)
        return std::nullopt;
    // The pattern checks digits only; QDate refuses days that do not exist, such as 30 February.
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// The last non-empty part of the key as a decimal integer; 0 when there is none.
qint64 hourOfKey(const QString& key)
{
    const QStringList parts = key.split('-', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return 0;
    static const QRegularExpression decimal(R"(^[+-]?[0-9]+\z)");
    if (!decimal.match(parts.last()).hasMatch())
        return 0;
    bool ok = false;
    // "07" gives 7; a number too large for 64 bits fails the conversion and gives 0.
    const qint64 hour = parts.last().toLongLong(&ok);
    return ok ? hour : 0;
}

// A decimal integer member name, as the hours are written.
std::optional<int> hourOfMemberName(const std::string& name)
{
    // "7", "07" and "+7" all name hour 7, so in decode a later one replaces an earlier one.
    static const QRegularExpression decimal(R"(^[+-]?[0-9]+\z)");
    const QString text = QString::fromStdString(name);
    if (!decimal.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int hour = text.toInt(&ok);
    return ok ? std::optional<int>(hour) : std::nullopt;
}

} // namespace

ActivityProfile::ActivityProfile(const Config& config, const platform::Clock& clock, TimeZoneSource timeZone)
    : clock_(clock), timeZone_(std::move(timeZone)), directory_(config.supportDirectory())
{
    load();
}

ActivityProfile::~ActivityProfile() = default;

QTimeZone ActivityProfile::currentZone() const
{
    return timeZone_ ? timeZone_() : QTimeZone::systemTimeZone();
}

void ActivityProfile::recordEligibleSecond(const QDateTime& at)
{
    const QTimeZone zone = currentZone();
    // Must come before the counts change, or the first second of a new hour would be reported with
    // the old one.
    rollHourIfNeeded(at, zone);
    openHourStats_.eligibleSeconds += 1;
    mutate(at, zone, [](HourStats& stats) { stats.eligibleSeconds += 1; });
    // After the change count on purpose: a save started by this second leaves this count
    // to the next save.
    weekdayHour_[weekdayHourKey(partsOf(at, zone))] += 1;
    Q_EMIT changed();
}

void ActivityProfile::recordImpression(const QDateTime& at)
{
    const QTimeZone zone = currentZone();
    rollHourIfNeeded(at, zone);
    openHourStats_.impressions += 1;
    mutate(at, zone, [](HourStats& stats) { stats.impressions += 1; });
}

void ActivityProfile::recordClick(const QDateTime& at)
{
    const QTimeZone zone = currentZone();
    rollHourIfNeeded(at, zone);
    openHourStats_.clicks += 1;
    mutate(at, zone, [](HourStats& stats) { stats.clicks += 1; });
}

void ActivityProfile::rollHourIfNeeded(const QDateTime& at, const QTimeZone& zone)
{
    const QString key = hourKey(at, zone);
    // The first call has no open key and reports nothing. After that any other key closes the
    // hour, also when the clock is set back or the time zone changes.
    if (openHourKey_ && *openHourKey_ != key)
        flushOpenHour(openHourKey_);
    openHourKey_ = key;
}

void ActivityProfile::mutate(const QDateTime& at, const QTimeZone& zone, const std::function<void(HourStats&)>& change)
{
    // Set once; a value loaded from the file is kept.
    if (!firstSeen_) {
        firstSeen_ = at;
        Q_EMIT changed();
    }
    const int hour = partsOf(at, zone).hour;
    HourStats stats = hours_[hour];
    change(stats);
    hours_[hour] = stats;
    Q_EMIT changed();
    unsavedChanges_ += 1;
    // Eligible seconds, impressions and clicks count alike here: the thirtieth change since the
    // last save starts the next one.
    if (unsavedChanges_ >= savesEveryChanges)
        saveNow();
}

void ActivityProfile::flushOpenHour(const std::optional<QString>& key)
{
    // A given key only labels the report; the counts are those of the open hour in either case.
    const std::optional<QString> reported = key ? key : openHourKey_;
    const HourStats stats = openHourStats_;
    // Cleared before the report goes out, and also when nothing is reported, so a second flush in
    // a row finds nothing to send.
    openHourStats_ = {};
    if (!reported || stats.isEmpty())
        return;

    const QTimeZone zone = currentZone();
    const std::optional<QDate> day = dayOfHourKey(*reported);
    // The report may go out after midnight, so the weekday comes from the key's own day:
    // Saturday's hour 23 flushed on Sunday still says 7. A key that names no day falls back to the
    // present weekday.
    const int weekday = day ? sundayFirstWeekday(*day) : partsOf(clock_.now(), zone).weekday;
    const nlohmann::json properties{
        {"hour_key", reported->toStdString()},
        {"hour", hourOfKey(*reported)},
        {"weekday", weekday},
        {"timezone", zoneIdentifier(zone).toStdString()},
        {"eligible_seconds", stats.eligibleSeconds},
        {"impressions", stats.impressions},
        {"clicks", stats.clicks},
    };
    if (trackEvent)
        trackEvent(EventName::activity_hour, properties);
}

void ActivityProfile::saveNow()
{
    // Reset when the save is asked for, not when it is done, so changes made while the writer
    // works count towards the next save.
    unsavedChanges_ = 0;
    Snapshot snapshot{hours_, weekdayHour_, firstSeen_};
    // The totals and the time are read before the task is queued, so the writer does not touch the
    // live maps. writer_ is the last member and is therefore destroyed before the members that
    // write uses.
    writer_.post([this, snapshot = std::move(snapshot), now = clock_.now()] { write(snapshot, now); });
}

void ActivityProfile::write(const Snapshot& snapshot, const QDateTime& now)
{
    std::string bytes;
    try {
        // dump throws when a string is not valid UTF-8; the file on disk then stays as it was.
        bytes = encode(snapshot).dump();
    } catch (const nlohmann::json::exception&) {
        return;
    }
    const QString path = QDir(directory_).filePath(fileName());
    if (unreadableFile_) {
        // The unreadable file is not overwritten until it has been kept. If that fails the flag
        // stays set, and the next save tries again.
        if (!platform::keepUnreadableFile(path, now))
            return;
        unreadableFile_ = false;
    }
    platform::writeAtomically(path, bytes);
}

void ActivityProfile::load()
{
    const platform::StoredFile file = platform::StoredFile::read(QDir(directory_).filePath(fileName()));
    if (file.state == platform::StoredFile::State::unopened)
        return;
    std::optional<Snapshot> snapshot;
    try {
        if (file.state == platform::StoredFile::State::read)
            snapshot = decode(file.bytes);
    } catch (const DecodeError&) {
        // Left without a snapshot: unreadable, like a file too large to read.
    }
    // The totals are assigned only below this point, so a file that fails halfway through leaves
    // none of its numbers behind.
    if (!snapshot) {
        unreadableFile_ = true;
        return;
    }
    hours_ = std::move(snapshot->hours);
    Q_EMIT changed();
    weekdayHour_ = std::move(snapshot->weekdayHour);
    Q_EMIT changed();
    firstSeen_ = snapshot->firstSeen;
    Q_EMIT changed();
}

nlohmann::json ActivityProfile::encode(const Snapshot& snapshot)
{
    using namespace strict;
    Json hours = Json::object();
    // JSON member names are text: hour 7 is stored as "7" and hourOfMemberName turns it back.
    for (const auto& [hour, stats] : snapshot.hours)
        hours[std::to_string(hour)] = stats.toJson();
    Json weekdayHour = Json::object();
    for (const auto& [key, seconds] : snapshot.weekdayHour)
        put(weekdayHour, key.toStdString(), seconds);

    Json object = Json::object();
    object["hours"] = std::move(hours);
    object["weekdayHour"] = std::move(weekdayHour);
    // Left out when unknown; decode treats this member as optional, unlike the two collections.
    if (snapshot.firstSeen)
        put(object, "firstSeen", platform::secondsSinceReferenceDate(*snapshot.firstSeen));
    return object;
}

ActivityProfile::Snapshot ActivityProfile::decode(const QByteArray& text)
{
    using namespace strict;
    Snapshot snapshot;
    const auto takeMember = [&snapshot](const std::string& collection, const std::string& name, Json&& value) {
        if (collection == "hours") {
            const std::optional<int> hour = hourOfMemberName(name);
            if (!hour)
                throw DecodeError("hours." + name, "not an hour");
            try {
                snapshot.hours[*hour] = Codec<HourStats>::read(value);
            } catch (const DecodeError& error) {
                // The error's path is built from the inside out, first the member's name and then
                // the collection.
                throw error.within(name).within("hours");
            }
        } else if (collection == "weekdayHour") {
            try {
                snapshot.weekdayHour[QString::fromStdString(name)] = Codec<qint64>::read(value);
            } catch (const DecodeError& error) {
                throw error.within(name).within("weekdayHour");
            }
        }
    };
    const std::optional<Json> object = platform::StoredJson::parseObject(text, takeMember);
    if (!object)
        throw DecodeError({}, "not a JSON object of bounded depth");
    // The members of both went to takeMember; what is left tells whether each is an object.
    for (const char* name : {"hours", "weekdayHour"}) {
        const Json* collection = field(*object, name);
        // Both collections must be present even when there is nothing in them; an empty object
        // passes.
        if (!collection)
            throw DecodeError(name, "missing");
        if (!collection->is_object())
            throw DecodeError(name, "expected an object");
    }
    snapshot.firstSeen = optionalReferenceDate(*object, "firstSeen");
    return snapshot;
}

} // namespace tallomar
