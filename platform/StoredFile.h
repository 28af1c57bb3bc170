#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A file the application stored, read whole. The application never writes one anywhere near
// maxBytes, so a larger one is refused unread: reading and decoding it could hold up the launch
// and take gigabytes.
struct StoredFile {
    static constexpr qint64 maxBytes = 4 * 1024 * 1024;

    enum class State {
        unopened, // missing or not readable by this user
        notAFile, // a folder, a FIFO, a device: never read, since reading it may never end
        tooLarge,
        read,
    };

    State state = State::unopened;
    QByteArray bytes; // when read

    static StoredFile read(const QString& path);
};

} // namespace platform
