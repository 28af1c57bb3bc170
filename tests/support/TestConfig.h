#pragma once

#include "platform/Defaults.h"
#include "platform/sim/FakeEnvironment.h"
#include "tallomar/core/Config.h"

#include <QDir>
#include <QTemporaryDir>

namespace testing_support {

// A Config whose defaults file and support directory live in a fresh temporary folder.
struct TestConfig {
    QTemporaryDir root;
    platform::Defaults defaults{root.filePath("defaults.json")};
    platform::sim::FakeEnvironment environment;
    tallomar::Config config;

    explicit TestConfig(const QString& version = "1.0.0") : config(defaults, environment, version)
    {
        environment.set("HOME", root.filePath("home"));
        environment.set("XDG_DATA_HOME", root.filePath("data"));
    }

    QString supportFile(const QString& name) const { return QDir(config.supportDirectory()).filePath(name); }
};

} // namespace testing_support
