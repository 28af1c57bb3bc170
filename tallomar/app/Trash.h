#pragma once

#include <QDateTime>
#include <QString>

namespace tallomar {

// The desktop's trash in the user's data folder, as file managers share it: the item under
// "files", and beside it in "info" a note of where it came from and when, so that it can be
// put back. An item on another file system goes to the trash that file system keeps under its top
// folder, as file managers also share it.
class Trash {
public:
    explicit Trash(QString dataHome);

    // Moves `path` (absolute) into the trash under a name no other item there has, noted as
    // deleted from `originalPath` when one is given (an item already moved aside), else from
    // `path`. Empty on success, else why not, for the user to read after what could not be
    // trashed; nothing is moved then.
    QString moveToTrash(const QString& path, const QDateTime& deletedAt, const QString& originalPath = {}) const;

    // The home trash's.
    QString filesFolder() const;
    QString infoFolder() const;

private:
    QString folder_;
};

} // namespace tallomar
