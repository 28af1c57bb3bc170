/*
 * Keeps typed settings in a JSON object that maps each key to a type tag and a value. Reads
 * compare a stat() stamp with the one remembered from the last load and parse the file again only
 * when they differ. Changes go through update(), which takes the lock file, reloads whatever the
 * stamp says, applies a callback and writes the whole document back. One mutex guards the cached
 * document and its stamp: value(), keys(), set() and remove() take it, and load(), update() and
 * write() rely on it being held.
 */
#include "platform/Defaults.h"

#include "platform/AtomicWrite.h"
#include "platform/Environment.h"
#include "platform/FileLock.h"
#include "platform/ReferenceDate.h"
#include "platform/SaveReport.h"
#include "platform/StoredFile.h"
#include "platform/StoredJson.h"
#include "platform/SystemClock.h"
#include "platform/UnreadableFile.h"
#include "platform/XdgBaseDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <sys/stat.h>

namespace platform {
namespace {

using json = nlohmann::json;

// The tag beside the value keeps apart what JSON alone would blur: qint64 5 becomes {"type":
// "integer", "value": 5}, while a date is also stored as a plain number.
json encode(const Defaults::Value& value)
{
    json stored;
    stored["type"] = Defaults::typeName(value).toStdString();
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                stored["value"] = v.toStdString();
            else if constexpr (std::is_same_v<T, QDateTime>)
                stored["value"] = secondsSinceReferenceDate(v);
            else if constexpr (std::is_same_v<T, QByteArray>)
                stored["value"] = v.toBase64().toStdString();
            else
                stored["value"] = v;
        },
        value);
    return stored;
}

// Tag and JSON kind must agree, else the entry reads as nothing: {"type": "bool", "value": "NO"}
// is not converted.
std::optional<Defaults::Value> decode(const json& stored)
{
    if (!stored.is_object() || !stored.contains("type") || !stored.contains("value") || !stored["type"].is_string())
        return std::nullopt;
    const std::string type = stored["type"];
    const json& v = stored["value"];
    if (type == "string" && v.is_string())
        return QString::fromStdString(v.get<std::string>());
    if (type == "bool" && v.is_boolean())
        return v.get<bool>();
    if (type == "integer" && v.is_number_integer()) {
        // An unsigned number counts as an integer too; one above 9223372036854775807 does not fit
        // qint64 and is turned down instead of wrapping to a negative.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v.get<std::int64_t>());
    }
    // Whole numbers pass as well, so a stored 2 under this tag reads as 2.0.
    if (type == "double" && v.is_number())
        return v.get<double>();
    if (type == "date" && v.is_number()) {
        if (const auto date = dateFromReferenceSeconds(v.get<double>()))
            return *date;
        return std::nullopt;
    }
    if (type == "data" && v.is_string())
        return QByteArray::fromBase64(QByteArray::fromStdString(v.get<std::string>()));
    return std::nullopt;
}

} // namespace

Defaults::Defaults(QString filePath) : filePath_(std::move(filePath)) {}

QString Defaults::standardPath(const Environment& environment)
{
    return xdgBaseDirectory(environment, "XDG_CONFIG_HOME", ".config") + "/tallomar/defaults.json";
}

QString Defaults::typeName(const Value& value)
{
    // Indexed by the variant's alternative, so the order must follow Value: a double has index 3.
    // The names are also the tags decode() compares with, so changing one makes stored entries
    // unreadable.
    static const char* names[] = {"string", "bool", "integer", "double", "date", "data"};
    return names[value.index()];
}

Defaults::Stamp Defaults::stamp() const
{
    struct stat info {};
    if (::stat(QFile::encodeName(filePath_).constData(), &info) != 0)
        return {};
    return {true, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
            qint64(info.st_mtim.tv_nsec)};
}

void Defaults::reloadIfChanged() const
{
    // An empty `loaded_` equals no stamp, not even that of a missing file, so the first read and
    // the one after a failed write load.
    if (loaded_ != stamp())
        load();
}

bool Defaults::load() const
{
    // Taken before the read: a file replaced in between leaves the older stamp here, and the next
    // check loads again. Taken after, it could hide that change.
    loaded_ = stamp();
    document_ = json::object();
    const StoredFile file = StoredFile::read(filePath_);
    // A missing file is simply an empty document; one that exists but could not be opened counts
    // as unreadable.
    if (file.state == StoredFile::State::unopened)
        return loaded_->exists;
    std::optional<json> parsed;
    if (file.state == StoredFile::State::read)
        parsed = StoredJson::parse(file.bytes);
    if (!parsed || !parsed->is_object())
        return true;
    document_ = std::move(*parsed);
    return false;
}

bool Defaults::update(const std::function<bool(json&)>& change)
{
    // The lock file lies in the same folder, which must exist before it can be created.
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    const FileLock lock(filePath_ + ".lock");
    if (!lock.isHeld())
        return reportSave(filePath_, "its lock " + lock.path() + " cannot be taken: " + lock.errorString());
    // Another process may have written since the last read, within the same timestamp.
    const bool unreadable = load();
    // The settings have no injected clock; the kept name is only for the user to read.
    if (unreadable && !keepUnreadableFile(filePath_, SystemClock().now()))
        return false;
    // Nothing changed, as when remove() finds no such key: the file is left alone, and that is
    // still a success.
    if (!change(document_))
        return true;
    if (!write(document_)) {
        // The document in memory no longer matches the file: read it again next time.
        loaded_.reset();
        return false;
    }
    return true;
}

bool Defaults::write(const json& document) const
{
    if (!writeAtomically(filePath_, document.dump(2) + "\n"))
        return false;
    // Remembers our own write, so that the next read does not parse it again.
    loaded_ = stamp();
    return true;
}

std::optional<Defaults::Value> Defaults::value(const QString& key) const
{
    QMutexLocker lock(&mutex_);
    reloadIfChanged();
    const auto found = document_.find(key.toStdString());
    if (found == document_.end())
        return std::nullopt;
    return decode(*found);
}

template <typename T> std::optional<T> Defaults::typed(const QString& key) const
{
    // value() takes the mutex, which is not recursive; locking it here as well would deadlock.
    const auto stored = value(key);
    // No conversion between types: an integer asked for through real() gives nothing.
    if (!stored || !std::holds_alternative<T>(*stored))
        return std::nullopt;
    return std::get<T>(*stored);
}

std::optional<QString> Defaults::string(const QString& key) const { return typed<QString>(key); }
std::optional<bool> Defaults::boolean(const QString& key) const { return typed<bool>(key); }
std::optional<qint64> Defaults::integer(const QString& key) const { return typed<qint64>(key); }
std::optional<double> Defaults::real(const QString& key) const { return typed<double>(key); }
std::optional<QDateTime> Defaults::date(const QString& key) const { return typed<QDateTime>(key); }
std::optional<QByteArray> Defaults::data(const QString& key) const { return typed<QByteArray>(key); }

QStringList Defaults::keys() const
{
    QMutexLocker lock(&mutex_);
    reloadIfChanged();
    QStringList names;
    for (const auto& [key, stored] : document_.items())
        names << QString::fromStdString(key);
    return names;
}

bool Defaults::set(const QString& key, const Value& value)
{
    QMutexLocker lock(&mutex_);
    json stored = encode(value);
    return update([&](json& document) {
        document[key.toStdString()] = std::move(stored);
        return true;
    });
}

bool Defaults::remove(const QString& key)
{
    QMutexLocker lock(&mutex_);
    return update([&](json& document) { return document.erase(key.toStdString()) > 0; });
}

} // namespace platform
