#include "platform/native/UpdateFramework.h"

#include "platform/AppFolder.h"
#include "platform/Clock.h"
#include "platform/CopyClaim.h"
#include "platform/Defaults.h"
#include "platform/Leftovers.h"
#include "platform/RemoveTree.h"
#include "platform/Scheduler.h"
#include "platform/SecureEndpoint.h"
#include "platform/UpdateArchive.h"
#include "platform/UpdateSignature.h"
#include "platform/UpdateWindows.h"
#include "platform/WriteWhole.h"
#include "platform/native/FolderExchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <utility>

namespace platform::native {

namespace {

const QString automaticKey = "updateAutomaticDownloads";
const QString skippedKey = "updateSkippedVersion";
const QString lastCheckKey = "updateLastCheck";
constexpr qint64 maxFeedBytes = 64 * 1024;
const QString downloadPrefix = "update-";
const QString downloadSuffix = ".tar";

void logLine(const QString& text)
{
    std::fputs(qPrintable("[actualización] " + text + '\n'), stderr);
}

// A failed write to `folder`, for the user: a full disk is called so, whatever the call that met
// it; anything else is `doing` and the system's reason.
QString writeFailure(int error, const QString& folder, const QString& doing)
{
    return isDiskFull(error) ? diskFullText(folder) : doing + ": " + QString::fromLocal8Bit(std::strerror(error));
}

// The unpacked release is a whole folder of ours with the program, of the version the feed
// announces: the feed is not signed, so an older signed archive announced as newer is refused
// here.
QString checkUnpacked(const UpdateFramework::Settings& settings, const UpdateRelease& release, const QString& folder)
{
    const QFileInfo program(QDir(folder).filePath(settings.executable));
    if (!app_folder::isWhole(folder, settings.application))
        return "no es una carpeta de aplicación completa";
    if (!(program.isFile() && program.isExecutable()))
        return "no contiene el programa " + settings.executable;
    if (const QString packed = app_folder::version(folder, settings.application); packed != release.version)
        return QString("contiene la versión %1, no la %2 que anuncia la lista de versiones").arg(packed, release.version);
    return {};
}

QByteArray manifestOf(const QString& folder)
{
    QFile manifest(QDir(folder).filePath(app_folder::manifestName));
    return manifest.open(QIODevice::ReadOnly) ? manifest.readAll() : QByteArray();
}

} // namespace

UpdateFramework::UpdateFramework(Settings settings, Defaults& defaults, const Clock& clock, Scheduler& scheduler,
                                 UpdateWindows& windows, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), defaults_(defaults), clock_(clock), scheduler_(scheduler),
      windows_(windows)
{
    // The new program starts while this one is still ending.
    launch = [](const QString& program) { return QProcess::startDetached(program, {CopyClaim::takeOverArgument}); };
}

QString UpdateFramework::stagingFolder() const
{
    return app_folder::updateStagingFolder(settings_.appFolder);
}

QString UpdateFramework::stagedFolder() const
{
    const QStringList top = QDir(stagingFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    return top.size() == 1 ? QDir(stagingFolder()).filePath(top[0]) : QString();
}

void UpdateFramework::start()
{
    // Left by the install that started this program, or by an update never installed.
    if (!settings_.appFolder.isEmpty()) {
        if (const QString why = clearStaging(); !why.isEmpty())
            logLine(why);
    }
    removeCutDownloads();
    canInstall(); // a build without a key says so at once, not at its first update
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &UpdateFramework::installOnQuit, Qt::UniqueConnection);
    double wait = 0;
    if (const auto last = defaults_.date(lastCheckKey))
        wait = std::clamp(checkIntervalSeconds - double(last->secsTo(clock_.now())), 0.0, checkIntervalSeconds);
    scheduleCheck(wait);
}

bool UpdateFramework::automaticallyDownloadsUpdates() const
{
    return defaults_.boolean(automaticKey).value_or(false);
}

void UpdateFramework::setAutomaticallyDownloadsUpdates(bool on)
{
    defaults_.set(automaticKey, on);
}

void UpdateFramework::checkForUpdates()
{
    check(true);
}

void UpdateFramework::scheduleCheck(double seconds)
{
    nextCheck_ = scheduler_.after(seconds, [this] {
        defaults_.set(lastCheckKey, clock_.now());
        scheduleCheck(checkIntervalSeconds);
        check(false);
    });
}

void UpdateFramework::check(bool userInitiated)
{
    if (checking_) {
        // The check under way answers the user as if they had started it.
        userWaiting_ = userWaiting_ || userInitiated;
        return;
    }
    const auto chosen = delegate.feedURL ? delegate.feedURL() : UpdateDelegate::Feed{};
    if (!chosen.refusal.isEmpty()) {
        if (userInitiated)
            windows_.showError(chosen.refusal);
        else if (std::exchange(loggedFeedRefusal_, chosen.refusal) != chosen.refusal)
            logLine(chosen.refusal);
        return;
    }
    const QUrl feed = chosen.address ? QUrl(*chosen.address) : settings_.builtInFeed;
    if (feed.isEmpty()) {
        if (userInitiated)
            windows_.showError("No hay ninguna dirección de actualizaciones configurada.");
        return;
    }
    if (!isSecureEndpoint(feed)) {
        if (userInitiated)
            windows_.showError("La dirección de actualizaciones no es segura.");
        return;
    }
    checking_ = true;
    auto body = std::make_shared<QByteArray>();
    const auto keep = [body](const QByteArray& bytes) {
        body->append(bytes);
        return QString();
    };
    fetch(feed, maxFeedBytes, keep, [this, body, userInitiated](const QString& error) {
        checking_ = false;
        const bool byUser = userInitiated || std::exchange(userWaiting_, false);
        QString problem = error;
        std::optional<UpdateRelease> release;
        if (problem.isEmpty())
            release = UpdateRelease::fromFeed(*body, &problem);
        if (!release) {
            if (byUser)
                windows_.showError("No se pudo buscar actualizaciones: " + problem);
            else
                logLine("no se pudo leer la lista de versiones: " + problem);
            return;
        }
        consider(*release, byUser);
    });
}

void UpdateFramework::consider(const UpdateRelease& release, bool userInitiated)
{
    if (!UpdateRelease::isNewer(release.version, settings_.currentVersion)) {
        if (userInitiated)
            windows_.showUpToDate(settings_.currentVersion);
        return;
    }
    if (!userInitiated && (defaults_.string(skippedKey) == release.version || staged_))
        return;
    if (!userInitiated && automaticallyDownloadsUpdates()) {
        if (!downloading_ && canInstall())
            downloadAndStage(release, false, [this] { offerInstallOnQuit(); });
        return;
    }
    if (delegate.willShowUpdate)
        delegate.willShowUpdate(release, userInitiated);
    const bool gentle = delegate.supportsGentleReminders && delegate.supportsGentleReminders();
    QPointer<UpdateFramework> self(this);
    windows_.showFound(release, settings_.currentVersion, userInitiated || !gentle, [self, release](UpdateChoice choice) {
        if (self)
            self->answer(release, choice);
    });
}

void UpdateFramework::answer(const UpdateRelease& release, UpdateChoice choice)
{
    switch (choice) {
    case UpdateChoice::install:
        if (staged_ && staged_->version == release.version)
            installAndRestart(true);
        else if (!downloading_ && canInstall())
            downloadAndStage(release, true, [this] { installAndRestart(true); });
        else if (!downloading_)
            windows_.showError("No se puede instalar ninguna actualización: " + whyNoInstall() + ".");
        break;
    case UpdateChoice::skip:
        defaults_.set(skippedKey, release.version);
        break;
    case UpdateChoice::later:
        break;
    }
}

QString UpdateFramework::whyNoInstall() const
{
    if (settings_.publicKey.size() != update_signature::publicKeyBytes)
        return "esta compilación no tiene clave pública";
    if (settings_.appFolder.isEmpty())
        return "el programa no está en una carpeta de aplicación completa";
    return app_folder::whyNotWhole(settings_.appFolder, settings_.application);
}

bool UpdateFramework::canInstall()
{
    const QString reason = whyNoInstall();
    if (reason.isEmpty())
        return true;
    if (!cannotInstallReported_)
        logLine("no se instalará ninguna actualización: " + reason);
    cannotInstallReported_ = true;
    return false;
}

void UpdateFramework::downloadAndStage(const UpdateRelease& release, bool userInitiated, std::function<void()> staged)
{
    // An update the user did not start never interrupts: its failure is a line.
    const auto fail = [this, userInitiated](const QString& message) {
        logLine(message);
        if (userInitiated)
            windows_.showError(message);
    };
    const QString notDownloaded = "No se pudo descargar la actualización: ";
    if (!isSecureEndpoint(release.url))
        return fail(notDownloaded + "la dirección de descarga no es segura");
    if (release.size > settings_.maxDownloadBytes)
        return fail(notDownloaded + "supera el tamaño máximo");
    if (!QDir().mkpath(settings_.cacheFolder))
        return fail("No se pudo crear la carpeta de descargas.");
    const QString cache = settings_.cacheFolder;
    const QString path = QDir(cache).filePath(downloadPrefix + release.version + downloadSuffix);
    // The download is a file of its own, made here: a leftover at its name goes first (a link as
    // the link it is), and a link or a file put there meanwhile is never written through.
    QFile::remove(path);
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return fail(notDownloaded + writeFailure(errno, cache, "no se pudo crear «" + path + "»"));
    }
    // Read back through the same descriptor: a file put in its place after the download is never
    // read.
    auto file = std::make_shared<QFile>();
    if (!file->open(descriptor, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        QFile::remove(path);
        return fail(notDownloaded + "no se pudo abrir «" + path + "»: " + file->errorString());
    }
    // Every write checked as it is made, short ones too: a full disk fails the write that meets it.
    const auto save = [file, cache](const QByteArray& bytes) {
        const int error = writeWhole(file->handle(), bytes.constData(), bytes.size());
        return error == 0 ? QString() : writeFailure(error, cache, "no se pudo guardar la descarga");
    };
    downloading_ = true;
    const auto done = [this, file, path, release, fail, notDownloaded, staged](const QString& error) {
        downloading_ = false;
        const QString problem = error.isEmpty() ? stage(release, *file) : QString();
        file->close();
        QFile::remove(path);
        if (!error.isEmpty())
            return fail(notDownloaded + error);
        if (!problem.isEmpty())
            return fail(problem);
        staged();
    };
    fetch(release.url, release.size, save, done);
}

// A download cut short by a quit would otherwise stay for ever.
void UpdateFramework::removeCutDownloads()
{
    if (settings_.cacheFolder.isEmpty())
        return;
    const QDir cache(settings_.cacheFolder);
    for (const QString& name : cache.entryList({downloadPrefix + '*' + downloadSuffix},
                                               QDir::Files | QDir::System | QDir::Hidden))
        QFile::remove(cache.filePath(name)); // a link goes, never what it points at
}

// Empty when staged; else what to tell, which calls the download invalid only when it is.
QString UpdateFramework::stage(const UpdateRelease& release, QFile& archive)
{
    const QString invalid = "La actualización descargada no es válida y se ha borrado: ";
    const QString notPrepared = "No se pudo preparar la actualización: ";
    if (archive.size() != release.size)
        return invalid + "el tamaño no coincide";
    if (!archive.seek(0))
        return notPrepared + "no se pudo leer la descarga: " + archive.errorString();
    if (!update_signature::verify(archive, release.signature, settings_.publicKey))
        return invalid + "la firma no coincide";
    if (!UpdateRelease::isNewer(release.version, settings_.currentVersion))
        return invalid + "la versión no es más nueva";
    if (const QString why = clearStaging(); !why.isEmpty())
        return notPrepared + why;
    if (!archive.seek(0))
        return notPrepared + "no se pudo leer la descarga: " + archive.errorString();
    int writeError = 0;
    QString problem = update_archive::unpack(archive, stagingFolder(), &writeError);
    if (isDiskFull(writeError))
        problem = notPrepared + diskFullText(QFileInfo(settings_.appFolder).absolutePath());
    else if (writeError != 0)
        problem = notPrepared + problem;
    else if (!problem.isEmpty())
        problem = invalid + problem;
    else if (const QString wrong = checkUnpacked(settings_, release, stagedFolder()); !wrong.isEmpty())
        problem = invalid + wrong;
    // Its desktop entry is pointed at the folder it is about to replace.
    else if (const auto failure =
                 app_folder::pointDesktopEntry(stagedFolder(), settings_.appFolder, settings_.application))
        problem = notPrepared + *failure;
    if (!problem.isEmpty()) {
        removeTree(stagingFolder());
        return problem;
    }
    staged_ = release;
    stagedManifest_ = manifestOf(stagedFolder());
    return {};
}

// What a cut road left in the staging folder: an update never installed, or the folder a swap
// replaced, older than the one it left in place, which holds what came into the application
// folder while the swap waited. That goes to the trash, as at a swap that completes, and so does
// anything there that is not ours; our copies are removed. Empty when the staging folder is gone;
// else why not, and what could not go stays.
QString UpdateFramework::clearStaging() const
{
    return leftovers::clearUpdateStaging(settings_.appFolder, settings_.application, trash());
}

void UpdateFramework::offerInstallOnQuit()
{
    QPointer<UpdateFramework> self(this);
    if (delegate.willInstallOnQuit)
        delegate.willInstallOnQuit([self] {
            if (self)
                self->installAndRestart(false);
        });
}

// Never started before the old program has shut down: two copies would write the same files.
void UpdateFramework::installAndRestart(bool userInitiated)
{
    if (!staged_ || restartAsked_)
        return;
    if (const QString why = whyNotReplace(); !why.isEmpty())
        return refuseReplacing(why, userInitiated);
    restartAsked_ = true;
    if (quit)
        quit();
}

// The loop has ended: a window would vanish with the process, so failures are logged.
void UpdateFramework::installOnQuit()
{
    if (!staged_)
        return;
    // The update may have waited for days: what it replaces is proved again right before.
    if (const QString why = whyNotReplace(); !why.isEmpty())
        return refuseReplacing(why, false);
    if (!exchangeFolders(stagedFolder(), settings_.appFolder)) {
        logLine("no se pudo reemplazar la carpeta de la aplicación");
        return;
    }
    // Proved whole a moment before the swap, the replaced folder holds nothing but its manifest's
    // files, unless the user put something there since: that goes to the trash, not away for good.
    if (const QString why = leftovers::trashForeignEntries(stagedFolder(), settings_.appFolder, settings_.application,
                                                           trash());
        !why.isEmpty()) {
        exchangeFolders(stagedFolder(), settings_.appFolder);
        return refuseReplacing(why, false);
    }
    staged_.reset();
    stagedManifest_.clear();
    if (restartAsked_)
        replacedKept_ = true;
    else
        clearStaging(); // the new copy stands, and nothing can fail now
}

QString UpdateFramework::whyNotReplace() const
{
    if (const QString why = whyNoInstall(); !why.isEmpty())
        return why;
    const QString installed = app_folder::version(settings_.appFolder, settings_.application);
    if (!UpdateRelease::isNewer(staged_->version, installed))
        return QString("ya está instalada la versión %1, que no es más antigua que la %2 de la actualización")
            .arg(installed, staged_->version);
    const QString staged = stagedFolder();
    if (staged.isEmpty() || !app_folder::isWhole(staged, settings_.application) || manifestOf(staged) != stagedManifest_)
        return "la actualización descargada ha cambiado desde que se comprobó";
    return {};
}

void UpdateFramework::refuseReplacing(const QString& why, bool userInitiated)
{
    const QString message = "No se puede instalar la actualización: " + why + ".";
    if (userInitiated)
        windows_.showError(message);
    else if (refusalTold_ != why)
        logLine(message);
    refusalTold_ = why;
}

leftovers::MoveToTrash UpdateFramework::trash() const
{
    return [this](const QString& path, const QString& originalPath) {
        return moveToTrash ? moveToTrash(path, originalPath) : QString("no hay papelera");
    };
}

void UpdateFramework::startInstalled()
{
    if (!std::exchange(restartAsked_, false))
        return;
    const QString program = QDir(settings_.appFolder).filePath(settings_.executable);
    if (launch(program) || !std::exchange(replacedKept_, false))
        return;
    if (exchangeFolders(stagedFolder(), settings_.appFolder))
        launch(program);
    logLine("la versión nueva no pudo arrancar; se mantiene la actual");
}

void UpdateFramework::fetch(const QUrl& url, qint64 limit, Sink sink, Done done)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(60 * 1000);
    QNetworkReply* reply = network_.get(request);
    auto tooLarge = std::make_shared<bool>(false);
    auto received = std::make_shared<qint64>(0);
    auto unsaved = std::make_shared<QString>();
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (isSecureEndpoint(target))
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit, tooLarge] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limit) {
            *tooLarge = true;
            reply->abort();
        }
    });
    const auto take = [reply, limit, tooLarge, received, unsaved, sink = std::move(sink)] {
        const QByteArray bytes = reply->readAll();
        if (!unsaved->isEmpty())
            return;
        if (*tooLarge || *received + bytes.size() > limit) {
            *tooLarge = true;
            reply->abort();
            return;
        }
        *received += bytes.size();
        *unsaved = sink(bytes);
        if (!unsaved->isEmpty())
            reply->abort();
    };
    connect(reply, &QNetworkReply::readyRead, reply, take);
    connect(reply, &QNetworkReply::finished, this, [reply, tooLarge, unsaved, take, done = std::move(done)] {
        reply->deleteLater();
        if (!*tooLarge && reply->error() == QNetworkReply::NoError)
            take();
        if (!unsaved->isEmpty())
            return done(*unsaved);
        if (*tooLarge)
            return done("supera el tamaño anunciado");
        if (reply->error() != QNetworkReply::NoError)
            return done(reply->errorString());
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299)
            return done("el servidor respondió " + QString::number(status));
        done({});
    });
}

} // namespace platform::native
