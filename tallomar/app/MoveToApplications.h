#pragma once

#include <QDateTime>
#include <QString>

namespace tallomar {

class Trash;

// Where the application folder should live, and the copy that puts it there.
class MoveToApplications {
public:
    MoveToApplications() = delete;

    struct Installed {
        QString path;   // the installed folder; empty on failure
        QString error;  // what went wrong, for the user; empty on success
    };

    // The name the manifest of our application folders gives.
    static constexpr const char* applicationName = "tallomar";

    // False inside the user's applications folder, for a system or shared folder (/usr, /opt,
    // ~/.local, the home folder itself), or a development build. Plain text comparisons: no
    // link is resolved and no case folded. Whether the folder is one of ours is asked apart.
    static bool shouldOffer(const QString& appFolder, const QString& home);
    // The user's own applications folder, where desktop tools keep self-contained applications.
    static QString targetFolder(const QString& home);
    // Copies `appFolder` into `targetFolder` under its own name, through a temporary copy so
    // that what stands there is replaced only once the new one is whole. Only a whole
    // application folder of ours, of a version no newer than this one, is replaced, and it goes
    // to the trash; anything else of that name stays as it is and nothing is copied. A failure
    // leaves no temporary copy behind.
    static Installed install(const QString& appFolder, const QString& targetFolder, const Trash& trash,
                             const QDateTime& now);
};

} // namespace tallomar
