#include "platform/StoredFile.h"

#include <QFile>

namespace platform {

StoredFile StoredFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most one byte past the cap: enough to tell a larger file, which is not read further.
    QByteArray bytes = file.read(qMin(file.size(), maxBytes) + 1);
    if (bytes.size() > maxBytes)
        return {State::tooLarge, {}};
    return {State::read, std::move(bytes)};
}

} // namespace platform
