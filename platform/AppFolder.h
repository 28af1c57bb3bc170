#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

// The application folder that our install and our release archives make: the program in
// bin/, its resources, and a manifest that names the application, its version and every file
// the folder holds. Only a folder that proves itself whole is ever moved, replaced or trashed;
// the folder that merely surrounds a program (a build tree, ~/.local) is never taken for ours.
namespace app_folder {

inline constexpr const char* manifestName = "manifest.json";

// The folder whose bin/ holds `programPath`, ours or not; empty for a program elsewhere.
QString aboveBin(const QString& programPath);

// Where an update of `folder` is unpacked, and where the copy it replaced waits until the new
// one has started: a hidden folder beside it, on its file system, so that the swap is one rename.
QString updateStagingFolder(const QString& folder);

// The whole application folder of `application` whose bin/ holds `programPath`; empty when
// there is none.
QString containing(const QString& programPath, const QString& application);
// The application folder whose bin/ holds `programPath` and whose manifest names `application`,
// whole or not: enough to know the program is an installed copy, never to act on the folder.
QString named(const QString& programPath, const QString& application);
// Whether `folder`'s manifest names `application` and the folder holds exactly the files it
// lists (and the folders on their way): nothing missing, nothing of anyone else's.
bool isWhole(const QString& folder, const QString& application);
// Why `folder` is not whole, for the user: the first entry in it that is not the application's,
// a listed file it lacks, or its manifest, each named with what to do about it. Empty when whole.
QString whyNotWhole(const QString& folder, const QString& application);
// The entries of `folder` that its manifest neither lists nor leads to, links among them, each
// relative to the folder and only the topmost (a foreign folder, not what it holds); without a
// manifest of `application`, everything the folder holds.
QStringList foreignEntries(const QString& folder, const QString& application);
// The version `folder`'s manifest names, when it is a manifest of `application`'s; else empty.
QString version(const QString& folder, const QString& application);
// Points the desktop entry `folder` carries (share/applications/<application>.desktop) at its
// program and icon as they stand once the folder is at `location`: an entry made where the
// folder was installed starts nothing after a move or an update. A folder without an entry
// needs nothing. The reason when the entry could not be written.
std::optional<QString> pointDesktopEntry(const QString& folder, const QString& location, const QString& application);

} // namespace app_folder

} // namespace platform
