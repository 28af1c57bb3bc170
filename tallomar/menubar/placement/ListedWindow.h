#pragma once

#include "platform/Rect.h"

#include <QString>
#include <QtGlobal>

namespace tallomar {

// One entry of the window server's front-to-back window list, as plain values so that a
// recorded list can be replayed.
struct ListedWindow {
    quint32 number = 0;
    qint64 ownerPid = 0;
    QString ownerName;
    int layer = 0;
    platform::Rect bounds; // global coordinates, y up
    bool onScreen = false;
    bool fullScreen = false;

    bool operator==(const ListedWindow&) const = default;
};

} // namespace tallomar
