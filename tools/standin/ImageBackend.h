#pragma once

#include "tools/standin/Backend.h"
#include "tools/standin/Response.h"

#include <QByteArray>
#include <QHash>
#include <QString>

namespace standin {

// Pictures for sponsor logos and media at "images/<name>": whatever bytes were put under the
// name, served as they are (an unknown name answers 404).
class ImageBackend final : public Backend {
public:
    void registerRoutes(Server& server) override;

    void put(const QString& name, QByteArray bytes, QByteArray contentType = "image/png");

private:
    struct Picture {
        QByteArray bytes;
        QByteArray contentType;
    };
    Response picture(const QString& name) const;

    QHash<QString, Picture> pictures_;
};

} // namespace standin
