#pragma once

#include "platform/Leftovers.h"
#include "platform/Timer.h"
#include "platform/UpdateChoice.h"
#include "platform/UpdateController.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

class QFile;

namespace platform {
class Clock;
class Defaults;
class Scheduler;
class UpdateWindows;
} // namespace platform

namespace platform::native {

// The real update framework. It reads one JSON feed (UpdateRelease) once a day and when the
// user asks, downloads a newer release into the cache folder, and stages it beside the
// installed application folder only after its Ed25519 signature, its size and its version
// check out and it unpacks to one whole application folder. A staged update replaces the
// application folder in one rename as the application ends. The delegate's install action and
// the user's "install" in the update window end it through its own quit and start the new
// program once it has shut down; a plain quit starts nothing and removes the old folder at
// once. After a restart the old folder is kept until the new program's start(), and put back
// when the new program cannot start. Nothing is installed into a folder that is not a whole
// application folder of ours (app_folder), nor over a version as new, both proved right before
// the swap; and no remove of it follows a link (removeTree).
class UpdateFramework final : public QObject, public UpdateController {
public:
    struct Settings {
        QString currentVersion;
        QUrl builtInFeed;        // empty: no feed unless the delegate names one
        QByteArray publicKey;    // 32 raw bytes; anything else: nothing is ever installed
        QString cacheFolder;     // where archives are downloaded
        QString appFolder;       // the installed application folder; empty: never installs
        QString executable;      // the program, relative to appFolder
        QString application;     // the name the folder's manifest gives
        qint64 maxDownloadBytes = qint64(512) << 20;
    };

    UpdateFramework(Settings settings, Defaults& defaults, const Clock& clock, Scheduler& scheduler,
                    UpdateWindows& windows, QObject* parent = nullptr);

    // Starts the installed program; false when it could not start. Defaults to a detached
    // process that takes over from this one once it has ended.
    std::function<bool(const QString& program)> launch;
    // Asks the application to end through its one quit, for an install that restarts it. Set by
    // whoever composes the application.
    std::function<void()> quit;
    // Puts `path` in the desktop's trash as deleted from `originalPath`; the reason when it could
    // not. Set by whoever composes the application; without it, nothing is trashed.
    leftovers::MoveToTrash moveToTrash;

    void start() override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool on) override;
    void checkForUpdates() override;

    // Installs a staged update as the application ends; start() connects it to the application's
    // quit.
    void installOnQuit();
    // Starts the new program when an install asked to restart. Called once this process has
    // shut down: its writers stopped, its requests answered or given up.
    void startInstalled();
    // The release that is verified and unpacked, ready to replace the application folder.
    const std::optional<UpdateRelease>& staged() const { return staged_; }
    // Where a release is unpacked, and where the replaced folder is kept: beside the application.
    QString stagingFolder() const;
    // The staged release's application folder, the one folder the archive holds.
    QString stagedFolder() const;

    static constexpr double checkIntervalSeconds = 24 * 60 * 60;

private:
    using Done = std::function<void(const QString& error)>;
    // Keeps bytes as they arrive; why it could not, which ends the fetch.
    using Sink = std::function<QString(const QByteArray& bytes)>;

    void scheduleCheck(double seconds);
    void check(bool userInitiated);
    void consider(const UpdateRelease& release, bool userInitiated);
    void answer(const UpdateRelease& release, UpdateChoice choice);
    void downloadAndStage(const UpdateRelease& release, bool userInitiated, std::function<void()> staged);
    void removeCutDownloads();
    QString stage(const UpdateRelease& release, QFile& archive);
    QString clearStaging() const;
    void offerInstallOnQuit();
    void installAndRestart(bool userInitiated);
    QString whyNotReplace() const;
    void refuseReplacing(const QString& why, bool userInitiated);
    leftovers::MoveToTrash trash() const;
    void fetch(const QUrl& url, qint64 limit, Sink sink, Done done);
    QString whyNoInstall() const;
    bool canInstall();

    Settings settings_;
    Defaults& defaults_;
    const Clock& clock_;
    Scheduler& scheduler_;
    UpdateWindows& windows_;
    QNetworkAccessManager network_;
    TimerHandle nextCheck_;
    bool checking_ = false;
    bool userWaiting_ = false;
    bool downloading_ = false;
    bool cannotInstallReported_ = false;
    QString loggedFeedRefusal_;
    bool restartAsked_ = false;
    // The replaced folder waits in the staging folder, to be put back should the new program
    // not start.
    bool replacedKept_ = false;
    std::optional<UpdateRelease> staged_;
    // As the verified archive brought it: the staged folder must still hold just what it lists.
    QByteArray stagedManifest_;
    QString refusalTold_; // on standard error, once

};

} // namespace platform::native
