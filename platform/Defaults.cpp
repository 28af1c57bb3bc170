#include "platform/Defaults.h"

#include "platform/Environment.h"
#include "platform/ReferenceDate.h"
#include "platform/XdgBaseDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace platform {
namespace {

using json = nlohmann::json;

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
    if (type == "integer" && v.is_number_integer())
        return qint64(v.get<std::int64_t>());
    if (type == "double" && v.is_number())
        return v.get<double>();
    if (type == "date" && v.is_number())
        return dateFromReferenceSeconds(v.get<double>());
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
    static const char* names[] = {"string", "bool", "integer", "double", "date", "data"};
    return names[value.index()];
}

void Defaults::reloadIfChanged() const
{
    const QFileInfo info(filePath_);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    if (modified == loadedModified_ && size == loadedSize_)
        return;
    loadedModified_ = modified;
    loadedSize_ = size;
    document_ = json::object();
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    json parsed = json::parse(file.readAll().toStdString(), nullptr, false);
    if (parsed.is_object())
        document_ = std::move(parsed);
}

bool Defaults::write(const json& document) const
{
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const std::string text = document.dump(2) + "\n";
    file.write(text.data(), qint64(text.size()));
    if (!file.commit())
        return false;
    const QFileInfo info(filePath_);
    loadedModified_ = info.lastModified();
    loadedSize_ = info.size();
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
    const auto stored = value(key);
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
    reloadIfChanged();
    json next = document_;
    next[key.toStdString()] = encode(value);
    if (!write(next))
        return false;
    document_ = std::move(next);
    return true;
}

bool Defaults::remove(const QString& key)
{
    QMutexLocker lock(&mutex_);
    reloadIfChanged();
    if (!document_.contains(key.toStdString()))
        return true;
    json next = document_;
    next.erase(key.toStdString());
    if (!write(next))
        return false;
    document_ = std::move(next);
    return true;
}

} // namespace platform
