/*
 * Resolves a base folder from the environment passed in, asking Qt for the home folder only as the
 * fallback when HOME has no value.
 */
#include "platform/XdgBaseDirectory.h"

#include "platform/Environment.h"

#include <QDir>

namespace platform {

QString xdgBaseDirectory(const Environment& environment, const QString& variable, const QString& homeRelative)
{
    const QString base = environment.value(variable).value_or(QString());
    if (!base.isEmpty() && QDir::isAbsolutePath(base))
        return base;
    return environment.value("HOME").value_or(QDir::homePath()) + "/" + homeRelative;
}

} // namespace platform
