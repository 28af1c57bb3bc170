#pragma once

#include "platform/StoredJson.h"

#include <QByteArray>
#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

namespace platform {

class Environment;

// The user's typed settings: one JSON file, written whole and atomically, re-read whenever
// another process has changed it. Types are kept apart: a stored "NO" is a string, not a bool.
// Every change is a read-change-write under an advisory lock on "<file>.lock", so writers in
// other processes lose nothing. A file that cannot be read (not JSON, not an object, nested
// deeper than maxNesting, larger than StoredFile::maxBytes) reads as empty and is kept aside
// before the first change replaces it. A change that cannot be written is not kept, and says so
// on standard error (once until a change lands again).
class Defaults {
public:
    using Value = std::variant<QString, bool, qint64, double, QDateTime, QByteArray>;

    static constexpr int maxNesting = StoredJson::maxNesting;

    explicit Defaults(QString filePath);

    // $XDG_CONFIG_HOME/tallomar/defaults.json, else ~/.config/tallomar/defaults.json.
    static QString standardPath(const Environment& environment);

    const QString& filePath() const { return filePath_; }

    std::optional<Value> value(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> real(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    QStringList keys() const;

    // False when the file could not be written; the value is then not kept.
    bool set(const QString& key, const Value& value);
    bool remove(const QString& key);

    static QString typeName(const Value& value);

private:
    void reloadIfChanged() const;
    // True when the file exists but is not a settings document.
    bool load() const;
    // Under the lock file: the file as it is now, `change` applied, written back unless
    // `change` answers that it changed nothing.
    bool update(const std::function<bool(nlohmann::json&)>& change);
    bool write(const nlohmann::json& document) const;
    template <typename T> std::optional<T> typed(const QString& key) const;

    // What one stat() tells of the file: a rewrite within the same second, even at the same
    // size, moves the nanoseconds or, through the atomic rename, the inode.
    struct Stamp {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedSeconds = 0;
        qint64 modifiedNanoseconds = 0;

        bool operator==(const Stamp&) const = default;
    };
    Stamp stamp() const;

    QString filePath_;
    mutable QMutex mutex_;
    mutable nlohmann::json document_ = nlohmann::json::object();
    // Empty when the document in memory may differ from the file: read it next time.
    mutable std::optional<Stamp> loaded_;
};

} // namespace platform
