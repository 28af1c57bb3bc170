/*
 * Answers variable lookups from the running process's own environment.
 */
#pragma once

#include "platform/Environment.h"

namespace platform {

class ProcessEnvironment final : public Environment {
public:
    std::optional<QString> value(const QString& name) const override;
};

} // namespace platform
