/*
 * Keeps the balance, impression total and daily rows, filled from a file at construction and later
 * from server replies and session balances. Each setter assigns and signals at once, then save()
 * hands a copy of all figures to the queue, which does the writing and removing in the order
 * posted. A refresh runs two requests side by side, and each notes a counter before it leaves and
 * compares it on return, so a reply that clear() or a newer balance has overtaken is dropped.
 */
#include "tallomar/engine/EarningsStore.h"

#include "platform/AtomicWrite.h"
#include "platform/Clock.h"
#include "platform/ReferenceDate.h"
#include "platform/StoredFile.h"
#include "platform/StoredJson.h"
#include "platform/UnreadableFile.h"
#include "tallomar/core/AccountResponse.h"
#include "tallomar/core/Config.h"
#include "tallomar/core/HttpClient.h"
#include "tallomar/core/Keychain.h"
#include "tallomar/core/StrictJson.h"
#include "tallomar/core/UrlPath.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>

namespace tallomar {
namespace {

using Json = nlohmann::json;

// Gregorian, ASCII digits, whatever the user's locale.
QString formatDayKey(const QDate& day) { return day.toString(QStringLiteral("yyyy-MM-dd")); }

// Two checks are needed: the shape refuses text such as "2024-3-1" or a trailing newline, which \z
// does not let through, and isValid() refuses a well-shaped day that no calendar has, such as
// "2024-02-30".
std::optional<QDate> parseDayKey(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral(R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})\z)"));
    const auto match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (!day.isValid())
        return std::nullopt;
    return day;
}

struct DailyRow {
    QString day;
    qint64 amountMicros = 0;
    qint64 impressions = 0;

    // All three fields are required, so one bad row throws and refreshDaily() then drops the whole
    // reply.
    static DailyRow fromJson(const Json& object)
    {
        using namespace strict;
        return DailyRow{
            .day = required<QString>(object, "day"),
            .amountMicros = required<qint64>(object, "amountMicros"),
            .impressions = required<qint64>(object, "impressions"),
        };
    }
};

} // namespace

EarningsStore::EarningsStore(const Config& config, Keychain& keychain, HttpClient& http,
                             const platform::Clock& clock, TimeZoneSource currentZone, QObject* parent)
    : QObject(parent)
    , config_(config)
    , keychain_(keychain)
    , http_(http)
    , clock_(clock)
    , currentZone_(std::move(currentZone))
{
    load();
}

EarningsStore::~EarningsStore() = default;

void EarningsStore::applyBalance(qint64 micros)
{
    ++balanceStamp_;
    // Must come before setBalanceMicros(), since it compares the old balance with the new. Going
    // from 9,500,000 to 10,200,000 calls back; going on to 11,000,000 does not, because the old
    // balance is already past the minimum.
    if (balanceMicros_ < payoutMinimumMicros && micros >= payoutMinimumMicros && onReachedPayout)
        onReachedPayout(micros);
    setBalanceMicros(micros);
    setLastSyncedAt(clock_.now());
    save();
}

void EarningsStore::clear()
{
    ++generation_;
    setTotalImpressions(0);
    setBalanceMicros(0);
    setDays({});
    setLastSyncedAt(std::nullopt);
    // Removal goes through the same queue as the writes, so a save posted earlier cannot bring the
    // file back afterwards. The job holds its own copy of the path.
    queue_.post([path = filePath()] { QFile::remove(path); });
}

QCoro::Task<> EarningsStore::refreshFromServer()
{
    const std::optional<QString> token = keychain_.get(Keychain::Key::userToken);
    if (!token)
        co_return;
    // Read once and given to both requests, so that a clear() at any later moment voids both
    // replies.
    const qint64 started = generation_;
    // A QCoro task starts running when it is created, so both requests are under way before the
    // first co_await; the awaits only wait for them to finish.
    auto account = refreshAccount(*token, started);
    auto daily = refreshDaily(*token, started);
    co_await account;
    co_await daily;
}

QCoro::Task<> EarningsStore::refreshAccount(QString token, qint64 generation)
{
    // The store can be destroyed while the request is out. After the await, self has to be tested
    // before any member is read, which is why it stands first in the condition.
    QPointer<EarningsStore> self(this);
    const qint64 balanceStamp = balanceStamp_;
    const std::optional<QByteArray> body = co_await get(UrlPath::appending(config_.apiBaseURL(), "me"), token);
    if (!self || !body || generation_ != generation)
        co_return;
    std::optional<AccountResponse> account;
    try {
        account = AccountResponse::fromJson(strict::parse(*body));
    } catch (const DecodeError&) {
        // A reply that does not decode leaves the stored figures and the sync time as they were.
        co_return;
    }
    // A session reported a balance after this request left: the reply may predate it.
    if (balanceStamp_ != balanceStamp)
        co_return;
    // Set directly and not through applyBalance(), so a refresh neither raises the stamp nor calls
    // onReachedPayout. Each setter signals by itself: a directly connected slot sees the new
    // balance beside the old total at the first signal.
    setBalanceMicros(account->earnings.balanceMicros);
    setTotalImpressions(account->earnings.totalImpressions);
    setLastSyncedAt(clock_.now());
    save();
}

QCoro::Task<> EarningsStore::refreshDaily(QString token, qint64 generation)
{
    QPointer<EarningsStore> self(this);
    const QString zoneID = QString::fromUtf8(currentZone_().id());
    const QUrl url = UrlPath::appending(config_.apiBaseURL(), "me/earnings/daily",
                                        {{"days", "7"}, {"tz", zoneID}});
    const std::optional<QByteArray> body = co_await get(url, token);
    if (!self || !body || generation_ != generation)
        co_return;
    std::vector<DayEarning> days;
    try {
        // Decoded into a local first, so that a failure halfway leaves the current rows untouched.
        days = daysFromReply(*body);
    } catch (const DecodeError&) {
        co_return;
    }
    // Replaces all rows, even with an empty list, after which last7Days() falls back to its zero
    // days. The sync time is left alone; only the account reply and applyBalance() move it.
    setDays(std::move(days));
    save();
}

std::vector<DayEarning> EarningsStore::daysFromReply(const QByteArray& body) const
{
    const auto rows = strict::required<std::vector<DailyRow>>(strict::parse(body), "days");
    const QTimeZone zone = currentZone_();
    std::vector<DayEarning> days;
    days.reserve(rows.size());
    for (const DailyRow& row : rows) {
        // A key that is not a day does not drop the row: it keeps its text and amounts and takes
        // the current time as its date. For a good key, startOfDay() gives the first moment of
        // that day in the zone, even where clocks skip midnight.
        const std::optional<QDate> day = parseDayKey(row.day);
        days.push_back(DayEarning{
            .dayKey = row.day,
            .date = day ? day->startOfDay(zone) : clock_.now(),
            .impressions = row.impressions,
            .amountUSD = double(row.amountMicros) / 1'000'000.0,
        });
    }
    return days;
}

// Takes the address and token by value, so they live in the coroutine while it is suspended. No
// member is used after the await, so the check that the store still exists is left to the callers.
QCoro::Task<std::optional<QByteArray>> EarningsStore::get(QUrl url, QString token)
{
    HttpRequest request;
    request.kind = CallKind::earnings;
    request.method = "GET";
    request.url = std::move(url);
    request.bearerToken = std::move(token);
    const HttpResult result = co_await http_.send(std::move(request));
    const auto* response = std::get_if<HttpResponse>(&result);
    if (!response || !response->isSuccess())
        co_return std::nullopt;
    co_return response->body;
}

std::vector<DayEarning> EarningsStore::last7Days() const
{
    if (!days_.empty())
        return days_;
    const QTimeZone zone = currentZone_();
    const QDate today = clock_.now().toTimeZone(zone).date();
    std::vector<DayEarning> week;
    // Counts down so that the oldest day comes first: when today is the 10th, the list runs from
    // the 4th to the 10th.
    for (int back = 6; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        week.push_back(DayEarning{.dayKey = formatDayKey(day), .date = day.startOfDay(zone)});
    }
    return week;
}

void EarningsStore::flush() { queue_.flush(); }

QString EarningsStore::filePath() const { return QDir(config_.supportDirectory()).filePath(fileName); }

// A file in the unopened state leaves the figures at zero without raising the flag, so the first
// save simply writes. A failed read or text that does not decode raises it.
void EarningsStore::load()
{
    const platform::StoredFile file = platform::StoredFile::read(filePath());
    if (file.state == platform::StoredFile::State::unopened)
        return;
    std::optional<Snapshot> snapshot;
    if (file.state == platform::StoredFile::State::read)
        snapshot = decodeSnapshot(file.bytes);
    if (!snapshot) {
        unreadableFile_ = true;
        return;
    }
    // Runs inside the constructor, before anyone can be connected to changed(), and does not save
    // what it has just read.
    setTotalImpressions(snapshot->totalImpressions);
    setBalanceMicros(snapshot->balanceMicros);
    setDays(std::move(snapshot->days));
    setLastSyncedAt(snapshot->lastSyncedAt);
}

std::optional<EarningsStore::Snapshot> EarningsStore::decodeSnapshot(const QByteArray& text)
{
    using namespace strict;
    Snapshot snapshot;
    try {
        // The rows are collected here while the text is being parsed; elements of other
        // collections are ignored.
        const auto takeDay = [&](const std::string& collection, const std::string&, Json&& element) {
            if (collection == "days")
                snapshot.days.push_back(Codec<DayEarning>::read(element));
        };
        const std::optional<Json> object = platform::StoredJson::parseObject(text, takeDay);
        if (!object)
            return std::nullopt;
        snapshot.totalImpressions = required<qint64>(*object, "totalImpressions");
        snapshot.balanceMicros = required<qint64>(*object, "balanceMicros");
        // Its rows went to takeDay; what is left tells whether it is an array at all.
        required<std::vector<DayEarning>>(*object, "days");
        // May be absent, because save() leaves the key out when there has been no sync.
        snapshot.lastSyncedAt = optionalReferenceDate(*object, "lastSyncedAt");
    } catch (const DecodeError&) {
        return std::nullopt;
    }
    return snapshot;
}

// Copies the figures and the time on the calling thread, so the job never reads members that may
// be changing meanwhile. Of the store itself the job uses only unreadableFile_.
void EarningsStore::save()
{
    Snapshot snapshot{totalImpressions_, balanceMicros_, days_, lastSyncedAt_};
    queue_.post([this, snapshot = std::move(snapshot), path = filePath(), now = clock_.now()] {
        using namespace strict;
        QByteArray bytes;
        try {
            Json object = Json::object();
            put(object, "totalImpressions", snapshot.totalImpressions);
            put(object, "balanceMicros", snapshot.balanceMicros);
            put(object, "days", snapshot.days);
            if (snapshot.lastSyncedAt)
                put(object, "lastSyncedAt", platform::secondsSinceReferenceDate(*snapshot.lastSyncedAt));
            bytes = QByteArray::fromStdString(object.dump());
        } catch (const std::exception&) {
            // Figures that cannot be turned into JSON leave the file on disk as it was.
            return;
        }
        if (unreadableFile_) {
            // If the unreadable file cannot be kept aside, nothing is written and the flag stays
            // up, so the file is not overwritten and the next save tries again.
            if (!platform::keepUnreadableFile(path, now))
                return;
            unreadableFile_ = false;
        }
        platform::writeAtomically(path, bytes);
    });
}

void EarningsStore::setTotalImpressions(qint64 value)
{
    totalImpressions_ = value;
    Q_EMIT changed();
}

void EarningsStore::setBalanceMicros(qint64 value)
{
    balanceMicros_ = value;
    Q_EMIT changed();
}

void EarningsStore::setDays(std::vector<DayEarning> value)
{
    days_ = std::move(value);
    Q_EMIT changed();
}

void EarningsStore::setLastSyncedAt(std::optional<QDateTime> value)
{
    lastSyncedAt_ = std::move(value);
    Q_EMIT changed();
}

} // namespace tallomar
