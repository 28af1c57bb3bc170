/*
 * Abstract lookup of a text value by name; nullopt means none.
 */
#pragma once

#include <QString>
#include <optional>

namespace platform {

class Environment {
public:
    virtual ~Environment() = default;
    virtual std::optional<QString> value(const QString& name) const = 0;
};

} // namespace platform
