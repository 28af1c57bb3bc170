/*
 * Serves variables from a hash that starts empty, without consulting the process's own
 * environment.
 */
#pragma once

#include "platform/Environment.h"

#include <QHash>

namespace platform::sim {

class FakeEnvironment final : public Environment {
public:
    std::optional<QString> value(const QString& name) const override
    {
        // A variable set to an empty string still counts as set; nullopt is for names that are not
        // in the hash.
        const auto found = values_.constFind(name);
        return found == values_.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }
    void set(const QString& name, const QString& value) { values_.insert(name, value); }
    void unset(const QString& name) { values_.remove(name); }

private:
    QHash<QString, QString> values_;
};

} // namespace platform::sim
