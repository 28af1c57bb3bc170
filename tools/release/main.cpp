// Makes a signed release: the application folder packed into an archive, and the feed entry
// that announces it. Also makes the key pair that signs releases.
#include "platform/AppFolder.h"
#include "platform/AtomicWrite.h"
#include "platform/SecureEndpoint.h"
#include "platform/UpdateArchive.h"
#include "platform/UpdateRelease.h"
#include "platform/UpdateSignature.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sodium.h>
#include <unistd.h>

namespace {

// Gives 1 back, so a caller can end with "return fail(...)" and that value becomes the exit
// status. Messages go to stderr, leaving stdout to the results alone.
int fail(const QString& message)
{
    std::fprintf(stderr, "tallomar-release: %s\n", qPrintable(message));
    return 1;
}

// Owner-only from the moment it exists, and never over a file that is there.
std::optional<QString> writeSecretKey(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // NewOnly makes the open itself fail on an existing name, with no gap between a check and the
    // creation. Unbuffered sends the write straight to the descriptor, so the fsync below covers
    // the whole key.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return file.errorString();
    std::optional<QString> failure;
    if (file.write(contents) != contents.size())
        failure = file.errorString();
    else if (::fsync(file.handle()) != 0)
        failure = QString::fromLocal8Bit(std::strerror(errno));
    else
        failure = platform::syncFolderOf(path); // a new name lasts only once its folder is synced
    // Any failure after creation takes the file away again, even when only a sync failed. Left
    // behind, it would make the next --new-key with this path stop at "exists".
    if (failure)
        file.remove();
    return failure;
}

// The public key is printed only once the secret key is written and synced, so nobody is handed a
// public key whose secret half was lost.
int makeKeyPair(const QString& secretKeyPath)
{
    // A repeated initialisation returns 1, which is fine; only a negative result is a failure.
    if (sodium_init() < 0)
        return fail("cannot initialise the signing library");
    // This gives a clear message early. A file that appears after this check is still refused by
    // the NewOnly open in writeSecretKey().
    if (QFileInfo::exists(secretKeyPath))
        return fail(secretKeyPath + " exists; not overwriting a key");
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray secretKey(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()), reinterpret_cast<unsigned char*>(secretKey.data()));
    // The 64 key bytes become 88 base64 characters, and the newline makes 89.
    QByteArray encoded = secretKey.toBase64() + '\n';
    // The result is kept rather than acted on at once, so that both buffers below are wiped on
    // failure as well as on success.
    const auto failure = writeSecretKey(secretKeyPath, encoded);
    sodium_memzero(secretKey.data(), size_t(secretKey.size()));
    sodium_memzero(encoded.data(), size_t(encoded.size()));
    if (failure)
        return fail("cannot write " + secretKeyPath + ": " + *failure);
    std::printf("public key (TALLOMAR_UPDATE_PUBLIC_KEY): %s\n", publicKey.toBase64().constData());
    return 0;
}

// An empty result stands for a missing file, an unreadable one and bad base64 alike; main() turns
// them all into one message through its length check.
QByteArray readSecretKey(const QString& path)
{
    QFile file(path);
    // An empty name would make Qt warn before our own message.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    // Trimming removes the newline makeKeyPair() adds, which strict decoding would reject. Without
    // the abort option, Qt skips invalid characters and a damaged file could still yield bytes.
    const auto key = QByteArray::fromBase64Encoding(file.readAll().trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return key ? key.decoded : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tallomar-release");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Packs an installed application folder, under its own name, into a signed release archive and "
        "writes its feed entry (feed.json).");
    parser.addHelpOption();
    parser.addOption({"new-key", "Make a key pair: the secret key goes to <file>, the public key is printed.", "file"});
    parser.addOption({"app-folder", "The application folder to release.", "folder"});
    parser.addOption({"version", "The version the folder's manifest must name (it is the release's version).", "version"});
    parser.addOption({"secret-key", "File holding the base64 secret key.", "file"});
    parser.addOption({"url-base", "Address the archive will be served under.", "url",
                      "http://127.0.0.1:8787/v1/updates/"});
    parser.addOption({"notes", "Release notes, plain text.", "text", ""});
    parser.addOption({"out", "Folder for the archive and feed.json.", "folder", "."});
    // Ends the process itself for --help and for an unknown option, so the code below sees only
    // options declared above.
    parser.process(app);

    // Making a key pair is a mode of its own: the other options are not looked at.
    if (parser.isSet("new-key"))
        return makeKeyPair(parser.value("new-key"));

    // Cleaning drops a trailing slash, which matters for the archive's name: fileName() of
    // "/opt/tallomar/" is empty, while that of "/opt/tallomar" is "tallomar".
    const QString appFolder = QDir::cleanPath(QFileInfo(parser.value("app-folder")).absoluteFilePath());
    if (parser.value("app-folder").isEmpty() || !QFileInfo(appFolder).isDir())
        return fail("--app-folder must name a folder");
    // Only what an install made: the installed program acts on nothing else.
    if (!platform::app_folder::isWhole(appFolder, "tallomar"))
        return fail("--app-folder must be a folder made by cmake --install, holding exactly what its "
                    + QString(platform::app_folder::manifestName) + " lists");
    // The version travels signed inside the archive, in the manifest its build wrote; the feed
    // only repeats it.
    const QString version = platform::app_folder::version(appFolder, "tallomar");
    if (!platform::UpdateRelease::parseVersion(version))
        return fail("the folder's " + QString(platform::app_folder::manifestName) + " names no dotted version");
    // The option is only a cross-check. It never sets the version, so leaving it out releases
    // whatever the manifest names.
    if (parser.isSet("version") && parser.value("version") != version)
        return fail("--version " + parser.value("version") + " differs from the folder's version " + version
                    + ", which its build set (TALLOMAR_VERSION)");
    const QByteArray secretKey = readSecretKey(parser.value("secret-key"));
    if (secretKey.size() != platform::update_signature::secretKeyBytes)
        return fail("--secret-key must name a file made with --new-key");
    // With the slash added, "updates" and "tallomar-1.4.0.tar" make "updates/tallomar-1.4.0.tar";
    // without it the two names would run together.
    QString urlBase = parser.value("url-base");
    if (!urlBase.endsWith('/'))
        urlBase += '/';
    // The application downloads from nothing else.
    if (!platform::isSecureEndpoint(QUrl(urlBase, QUrl::StrictMode)))
        return fail("--url-base must be an https address, or http to this machine (127.0.0.1, localhost)");

    const QDir out(parser.value("out"));
    if (!out.mkpath("."))
        return fail("cannot create " + out.path());
    // Folder "tallomar" at version 1.4.0 gives "tallomar-1.4.0.tar". The same name serves the file
    // on disk and the address in the feed, so the archive must be uploaded unrenamed.
    const QString archiveName = QFileInfo(appFolder).fileName() + "-" + version + ".tar";
    const QString archive = out.filePath(archiveName);
    if (const QString error = platform::update_archive::pack(appFolder, archive); !error.isEmpty())
        return fail(error);

    platform::UpdateRelease release;
    release.version = version;
    release.url = QUrl(urlBase + archiveName);
    // Size and signature are both taken from the finished archive, so this has to follow pack(),
    // and the archive must not change afterwards.
    release.size = QFileInfo(archive).size();
    release.signature = platform::update_signature::signFile(archive, secretKey);
    release.notes = parser.value("notes");
    if (release.signature.isEmpty())
        return fail("cannot sign " + archive);
    // Checked again because the address now also contains the folder's name and the version.
    if (!release.url.isValid())
        return fail("--url-base does not make a valid address");
    // The feed comes last: if packing or signing fails, an earlier feed.json stays as it was and
    // does not announce the new archive.
    if (!platform::writeAtomically(out.filePath("feed.json"), release.toFeed()))
        return fail("cannot write feed.json");
    std::printf("%s\n%s\n", qPrintable(archive), qPrintable(out.filePath("feed.json")));
    return 0;
}
