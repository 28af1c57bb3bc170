#include "platform/UpdateArchive.h"

#include "platform/AppFolder.h"
#include "platform/AtomicWrite.h"
#include "platform/WriteWhole.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::update_archive {

namespace {

constexpr qint64 block = 512;

struct Header {
    QString path;
    char type = 0;
    qint64 size = 0;
    bool executable = false;
    QString linkTarget;
};

QByteArray field(const QByteArray& header, int offset, int length)
{
    const QByteArray raw = header.mid(offset, length);
    const qsizetype end = raw.indexOf('\0');
    return end < 0 ? raw : raw.left(end);
}

std::optional<qint64> octal(const QByteArray& text)
{
    const QByteArray digits = text.trimmed();
    bool ok = false;
    const qint64 value = digits.isEmpty() ? 0 : digits.toLongLong(&ok, 8);
    if (!digits.isEmpty() && !ok)
        return std::nullopt;
    return value;
}

bool checksumMatches(const QByteArray& header)
{
    const auto stored = octal(field(header, 148, 8));
    qint64 sum = 0;
    for (int i = 0; i < block; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : quint8(header[i]);
    return stored && *stored == sum;
}

// The path's segments, or empty when it is absolute or climbs out.
QStringList safeSegments(const QString& path)
{
    if (path.isEmpty() || path.startsWith('/'))
        return {};
    QStringList segments;
    for (const QString& segment : path.split('/', Qt::SkipEmptyParts)) {
        if (segment == "..")
            return {};
        if (segment != ".")
            segments << segment;
    }
    return segments;
}

// Whether a link at `segments` pointing to `target` resolves inside the root.
bool linkStaysInside(const QStringList& segments, const QString& target)
{
    if (target.isEmpty() || target.startsWith('/'))
        return false;
    qsizetype depth = segments.size() - 1;
    for (const QString& segment : target.split('/', Qt::SkipEmptyParts)) {
        if (segment == "..")
            --depth;
        else if (segment != ".")
            ++depth;
        if (depth < 0)
            return false;
    }
    return true;
}

// No folder on the way to an entry may be a link: a link to "." would let ".." escape.
bool passesThroughLink(const QString& root, const QStringList& segments)
{
    QString path = root;
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        path += '/' + segments[i];
        if (QFileInfo(path).isSymLink())
            return true;
    }
    return false;
}

std::optional<Header> readHeader(const QByteArray& raw, QString& error)
{
    if (!checksumMatches(raw)) {
        error = "a header's checksum does not match";
        return std::nullopt;
    }
    Header header;
    const QByteArray prefix = field(raw, 345, 155);
    const QByteArray name = field(raw, 0, 100);
    header.path = QString::fromUtf8(prefix.isEmpty() ? name : prefix + '/' + name);
    header.type = raw[156];
    const auto size = octal(field(raw, 124, 12));
    const auto mode = octal(field(raw, 100, 8));
    if (!size || !mode || *size < 0) {
        error = "a header's size or mode is not a number";
        return std::nullopt;
    }
    header.size = *size;
    header.executable = (*mode & 0100) != 0;
    header.linkTarget = QString::fromUtf8(field(raw, 157, 100));
    return header;
}

bool copyBytes(QIODevice& from, QIODevice& to, qint64 size)
{
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    while (size > 0) {
        const qint64 read = from.read(chunk.data(), std::min<qint64>(size, chunk.size()));
        if (read <= 0 || to.write(chunk.constData(), read) != read)
            return false;
        size -= read;
    }
    return true;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What could not be written to the folder, with the system's reason; the archive is not at fault.
struct WriteFailure {
    QString what;
    int error = 0;
};

// Unpacking writes through descriptors of its own, so that each failure keeps the system's reason
// (a full disk most of all, which a short write would otherwise hide) and each file is synced
// before the folder can replace the installed one: after a power cut, a file not on the disk
// yet may read back empty.
class Writer {
public:
    explicit Writer(QString root) : root_(std::move(root)) { folders_ << root_; }

    // Makes the folders on the way to `segments`' last one, and that one too when `whole`.
    std::optional<WriteFailure> makeFolders(const QStringList& segments, bool whole)
    {
        QString path = root_;
        for (qsizetype i = 0; i < segments.size() - (whole ? 0 : 1); ++i) {
            path += '/' + segments[i];
            if (::mkdir(QFile::encodeName(path).constData(), 0755) == 0) {
                folders_ << path;
                continue;
            }
            const int error = errno;
            if (error != EEXIST || !QFileInfo(path).isDir() || QFileInfo(path).isSymLink())
                return WriteFailure{"cannot create " + path + ": " + systemError(error), error};
        }
        return std::nullopt;
    }

    // Writes `size` bytes from the archive into a file that must not exist yet (a link at its
    // name is not followed), gives it its mode and syncs it. Without a write failure, `truncated`
    // tells whether the archive ended before the file's bytes did.
    std::optional<WriteFailure> writeFile(const QString& path, QIODevice& archive, qint64 size, bool executable,
                                          bool& truncated)
    {
        const int file = ::open(QFile::encodeName(path).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file < 0)
            return WriteFailure{"cannot write " + path + ": " + systemError(errno), errno};
        const auto failed = [&](int error) {
            ::close(file);
            return WriteFailure{"cannot write " + path + ": " + systemError(error), error};
        };
        QByteArray chunk(1 << 16, Qt::Uninitialized);
        truncated = false;
        while (size > 0) {
            const qint64 read = archive.read(chunk.data(), std::min<qint64>(size, chunk.size()));
            if (read <= 0) {
                truncated = true;
                ::close(file);
                return std::nullopt;
            }
            if (const int error = writeWhole(file, chunk.constData(), read))
                return failed(error);
            size -= read;
        }
        if (::fchmod(file, executable ? 0755 : 0644) != 0 || ::fsync(file) != 0)
            return failed(errno);
        if (::close(file) != 0)
            return WriteFailure{"cannot write " + path + ": " + systemError(errno), errno};
        return std::nullopt;
    }

    std::optional<WriteFailure> makeLink(const QString& target, const QString& path)
    {
        if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) != 0)
            return WriteFailure{"cannot create link " + path + ": " + systemError(errno), errno};
        return std::nullopt;
    }

    // Syncs every folder made, and the one holding the root, so that each name in them lasts.
    std::optional<WriteFailure> syncFolders() const
    {
        for (const QString& folder : folders_ + QStringList{QFileInfo(root_).path()}) {
            const int descriptor = ::open(QFile::encodeName(folder).constData(),
                                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            const int error = descriptor < 0 ? errno : ::fsync(descriptor) != 0 ? errno : 0;
            if (descriptor >= 0)
                ::close(descriptor);
            if (error != 0)
                return WriteFailure{"cannot sync " + folder + ": " + systemError(error), error};
        }
        return std::nullopt;
    }

private:
    QString root_;
    QStringList folders_;
};

// Empty when the entry is unpacked; else what is wrong with it, and `writeError` set when it is
// the folder that could not be written.
QString extract(QIODevice& archive, const Header& header, const QString& root, Writer& writer, int& writeError)
{
    const QStringList segments = safeSegments(header.path);
    if (segments.isEmpty())
        return "unsafe path: " + header.path;
    if (passesThroughLink(root, segments))
        return "path through a link: " + header.path;
    const QString target = root + '/' + segments.join('/');
    std::optional<WriteFailure> failure;
    switch (header.type) {
    case '0':
    case '\0': {
        bool truncated = false;
        failure = writer.makeFolders(segments, false);
        if (!failure)
            failure = writer.writeFile(target, archive, header.size, header.executable, truncated);
        if (!failure && truncated)
            return "truncated entry " + header.path;
        break;
    }
    case '5':
        if (header.size != 0)
            return "a folder with a size: " + header.path;
        failure = writer.makeFolders(segments, true);
        break;
    case '2':
        if (header.size != 0 || !linkStaysInside(segments, header.linkTarget))
            return "link leaves the folder: " + header.path;
        failure = writer.makeFolders(segments, false);
        if (!failure)
            failure = writer.makeLink(header.linkTarget, target);
        break;
    default:
        return "unsupported entry kind: " + header.path;
    }
    // The folder was new: a name already taken was taken by an earlier entry.
    if (failure && failure->error == EEXIST)
        return "an entry made twice: " + header.path;
    if (failure) {
        writeError = failure->error;
        return failure->what;
    }
    const qint64 padding = (block - header.size % block) % block;
    if (archive.read(padding).size() != padding)
        return "truncated entry " + header.path;
    return {};
}

void putOctal(QByteArray& header, int offset, int length, qint64 value)
{
    const QByteArray digits = QByteArray::number(value, 8).rightJustified(length - 1, '0');
    std::memcpy(header.data() + offset, digits.constData(), size_t(length - 1));
}

// Empty when the path or link target does not fit the ustar fields.
QByteArray headerFor(const QString& path, char type, qint64 size, bool executable, const QString& linkTarget)
{
    QByteArray header(block, '\0');
    QByteArray name = path.toUtf8();
    QByteArray prefix;
    if (name.size() > 100) {
        qsizetype cut = name.indexOf('/');
        while (cut >= 0 && name.size() - cut - 1 > 100)
            cut = name.indexOf('/', cut + 1);
        if (cut < 0 || cut > 155)
            return {};
        prefix = name.left(cut);
        name = name.mid(cut + 1);
    }
    const QByteArray link = linkTarget.toUtf8();
    if (link.size() > 100)
        return {};
    std::memcpy(header.data(), name.constData(), size_t(name.size()));
    std::memcpy(header.data() + 345, prefix.constData(), size_t(prefix.size()));
    std::memcpy(header.data() + 157, link.constData(), size_t(link.size()));
    putOctal(header, 100, 8, type == '5' || executable ? 0755 : 0644);
    putOctal(header, 108, 8, 0);
    putOctal(header, 116, 8, 0);
    putOctal(header, 124, 12, size);
    putOctal(header, 136, 12, 0);
    header[156] = type;
    std::memcpy(header.data() + 257, "ustar\0" "00", 8);
    std::memset(header.data() + 148, ' ', 8);
    qint64 sum = 0;
    for (char byte : header)
        sum += quint8(byte);
    putOctal(header, 148, 7, sum);
    return header;
}

QString rawLinkTarget(const QString& path)
{
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(), size_t(target.size()));
    return length < 0 ? QString() : QFile::decodeName(target.left(length));
}

QString unpackInto(QIODevice& archive, const QString& folder, int& writeError)
{
    if (!archive.isReadable())
        return "cannot read the archive";
    const QString root = QFileInfo(folder).absoluteFilePath();
    Writer writer(root);
    QDir().mkpath(QFileInfo(root).path()); // when it cannot, the folder's own mkdir says why
    if (::mkdir(QFile::encodeName(root).constData(), 0755) != 0) {
        writeError = errno;
        return "cannot create " + folder + ": " + systemError(writeError);
    }
    for (;;) {
        const QByteArray raw = archive.read(block);
        if (raw.size() != block)
            return "the archive ends without its end marker";
        if (raw.count('\0') == block)
            break;
        QString error;
        const auto header = readHeader(raw, error);
        if (!header)
            return error;
        error = extract(archive, *header, root, writer, writeError);
        if (!error.isEmpty())
            return error;
    }
    if (const auto failure = writer.syncFolders()) {
        writeError = failure->error;
        return failure->what;
    }
    return {};
}

} // namespace

QString unpack(QIODevice& archive, const QString& folder, int* writeError)
{
    int error = 0;
    const QString failure = unpackInto(archive, folder, error);
    if (writeError)
        *writeError = error;
    return failure;
}

QString pack(const QString& folder, const QString& archivePath)
{
    const QDir root(QFileInfo(folder).absoluteFilePath());
    if (!root.exists())
        return "no such folder: " + folder;
    const QDir parent(QFileInfo(root.path()).path());
    QStringList paths{parent.relativeFilePath(root.path())};
    QDirIterator walk(root.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (walk.hasNext())
        paths << parent.relativeFilePath(walk.next());
    std::sort(paths.begin(), paths.end());
    // The manifest right after its folder: an unpacking cut short then proves itself ours by it.
    const QString manifest = paths.front() + '/' + app_folder::manifestName;
    if (paths.removeOne(manifest))
        paths.insert(1, manifest);

    // Unbuffered, every write checked and the whole synced before it takes the name: a full disk
    // must not leave a truncated archive to be signed and published.
    QSaveFile out(archivePath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return "cannot write " + archivePath + ": " + out.errorString();
    const auto cannotWrite = [&] { return "cannot write " + archivePath + ": " + out.errorString(); };
    const auto put = [&](const QByteArray& bytes) { return out.write(bytes) == bytes.size(); };
    for (const QString& path : paths) {
        const QFileInfo info(parent.filePath(path));
        QByteArray header;
        if (info.isSymLink())
            header = headerFor(path, '2', 0, false, rawLinkTarget(info.filePath()));
        else if (info.isDir())
            header = headerFor(path + '/', '5', 0, false, {});
        else if (info.isFile())
            header = headerFor(path, '0', info.size(), info.isExecutable(), {});
        else
            return "unsupported file kind: " + path;
        if (header.isEmpty())
            return "path or link too long: " + path;
        if (!put(header))
            return cannotWrite();
        if (info.isFile() && !info.isSymLink()) {
            QFile in(info.filePath());
            if (!in.open(QIODevice::ReadOnly))
                return "cannot read " + path;
            if (!copyBytes(in, out, info.size()))
                return out.error() != QFileDevice::NoError ? cannotWrite() : "cannot copy " + path;
            if (!put(QByteArray((block - info.size() % block) % block, '\0')))
                return cannotWrite();
        }
    }
    if (!put(QByteArray(2 * block, '\0')))
        return cannotWrite();
    if (::fsync(out.handle()) != 0)
        return "cannot write " + archivePath + ": " + QString::fromLocal8Bit(std::strerror(errno));
    if (!out.commit())
        return cannotWrite();
    if (const auto unsynced = syncFolderOf(archivePath))
        return "cannot write " + archivePath + ": " + *unsynced;
    return {};
}

} // namespace platform::update_archive
