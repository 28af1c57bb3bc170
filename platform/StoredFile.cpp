#include "platform/StoredFile.h"

#include <QFile>

namespace platform {

StoredFile StoredFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // One byte past the cap tells a file at the cap from a larger one, even one still growing.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return {State::tooLarge, {}};
    return {State::read, std::move(bytes)};
}

} // namespace platform
