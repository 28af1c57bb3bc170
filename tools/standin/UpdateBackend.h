#pragma once

#include "tools/standin/Backend.h"
#include "tools/standin/Request.h"
#include "tools/standin/Response.h"

#include <QHash>
#include <QString>

namespace standin {

// Serves the update feed and release archives as plain files at "updates/<name>": those put
// here first, then those in the folder given (read on each request, so a new release made
// with the release tool is served at once). Names with a "/" or a leading "." are refused.
class UpdateBackend final : public Backend {
public:
    explicit UpdateBackend(QString folder = {});

    void registerRoutes(Server& server) override;

    void put(const QString& name, const QByteArray& bytes) { files_.insert(name, bytes); }

private:
    Response file(const QString& name) const;

    QString folder_;
    QHash<QString, QByteArray> files_;
};

} // namespace standin
