#pragma once

#include "platform/AppFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <nlohmann/json.hpp>

namespace testsupport {

// Makes `folder` a whole application folder, as an install would: a manifest naming
// `application`, `version` and every file the folder holds now.
inline bool writeManifest(const QString& folder, const QString& application = "tallomar",
                          const QString& version = "1.0.0")
{
    const QDir root(folder);
    QStringList files;
    for (QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); walk.hasNext();)
        files << root.relativeFilePath(walk.next());
    files.removeAll(platform::app_folder::manifestName);
    nlohmann::json list = nlohmann::json::array();
    for (const QString& file : files)
        list.push_back(file.toStdString());
    const nlohmann::json manifest{{"application", application.toStdString()}, {"version", version.toStdString()}, {"files", list}};
    QFile out(root.filePath(platform::app_folder::manifestName));
    return out.open(QIODevice::WriteOnly) && out.write(QByteArray::fromStdString(manifest.dump())) > 0;
}

} // namespace testsupport
