#pragma once

#include "tallomar/core/Face.h"
#include "ui/Image.h"

#include <QHash>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace tallomar {

// The pictures that ship in resources/: the mascot artwork, loaded once and then kept, and the
// payout notification's picture. Main thread only.
class Assets {
public:
    // Reads one artwork file; none when it is not a picture.
    using Loader = std::function<std::optional<ui::Image>(const QString& path)>;

    explicit Assets(QString resourceDirectory, Loader loader = &Assets::loadPdf);

    // "final-<face>-<mode>.pdf". A picture is kept once loaded; a miss is looked for again.
    std::optional<ui::Image> face(Face face, FaceMode mode);
    // "notif-confetti.png", looked up on every call.
    std::optional<QUrl> confettiURL() const;

    // resources/ of the folder above the program's bin/, when it is there; empty otherwise. Only
    // read, so any copy serves: no proof that the folder is whole is asked.
    static QString besideProgram(const QString& programPath);
    // The first page of a PDF, rendered afresh at each pixel size it is drawn at.
    static std::optional<ui::Image> loadPdf(const QString& path);

private:
    QString directory_;
    Loader loader_;
    QHash<QString, ui::Image> faces_;
};

} // namespace tallomar
