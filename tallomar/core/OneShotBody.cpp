/*
 * Serves a byte array from front to back through QIODevice, with position_ as the one cursor and
 * nothing that moves it back.
 */
#include "tallomar/core/OneShotBody.h"

#include <algorithm>
#include <cstring>

namespace tallomar {

OneShotBody::OneShotBody(QByteArray data, QObject* parent) : QIODevice(parent), data_(std::move(data))
{
    open(QIODevice::ReadOnly);
}

qint64 OneShotBody::bytesAvailable() const
{
    // The base class counts bytes it has already pulled into its own buffer, which position_ has
    // passed.
    return data_.size() - position_ + QIODevice::bytesAvailable();
}

qint64 OneShotBody::readData(char* into, qint64 maxSize)
{
    const qint64 count = std::min(maxSize, data_.size() - position_);
    // On a sequential device -1 means the end, while 0 would mean nothing yet.
    if (count <= 0)
        return -1;
    std::memcpy(into, data_.constData() + position_, size_t(count));
    position_ += count;
    return count;
}

} // namespace tallomar
