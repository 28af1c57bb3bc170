#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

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

    // Swaps two folders of one file system in a single step; false, with nothing changed, when
    // it could not.
    using ExchangeFolders = std::function<bool(const QString& a, const QString& b)>;

    // The name the manifest of our application folders gives.
    static constexpr const char* applicationName = "tallomar";

    // False inside the user's applications folder, for a system or shared folder (/usr, /opt,
    // ~/.local, the home folder itself), or a development build. Plain text comparisons: no
    // link is resolved and no case folded. Whether the folder is one of ours is asked apart.
    static bool shouldOffer(const QString& appFolder, const QString& home);
    // The user's own applications folder, where desktop tools keep self-contained applications.
    static QString targetFolder(const QString& home);
    // Copies `appFolder` into `targetFolder` under its own name. The copy is made and synced
    // beside, then takes the name in one step (`exchange` when a copy stands there), so that the
    // name holds a working program at every moment. Only a whole application folder of ours, of
    // a version no newer than this one, is replaced, and it goes to the trash; anything else of
    // that name stays as it is and nothing is copied. A failure leaves no copy behind, and what
    // stood there in its place.
    static Installed install(const QString& appFolder, const QString& targetFolder, const Trash& trash,
                             const QDateTime& now, const ExchangeFolders& exchange);
    // Clears what a move into `targetFolder` cut short left: a copy it was making is removed; a
    // whole copy (the one it replaced, or the one it had made) and anything not provably ours go
    // to the trash.
    static void removeCutMoves(const QString& targetFolder, const Trash& trash, const QDateTime& now);
    // Clears the update's staging folder beside `appFolder`, which no copy looks at once the
    // folder has moved: a copy of ours there (an update waiting, or the copy one replaced) is
    // removed, anything else goes to the trash.
    static void removeUpdateLeftovers(const QString& appFolder, const Trash& trash, const QDateTime& now);
};

} // namespace tallomar
