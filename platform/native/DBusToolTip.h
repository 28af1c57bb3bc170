#pragma once

#include "platform/native/DBusImage.h"

#include <QString>

namespace platform::native {

// What a tray shows when the pointer rests on its item, (sa(iiay)ss).
struct DBusToolTip {
    QString iconName;
    QList<DBusImage> icon;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& argument, const DBusToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusToolTip& toolTip);

} // namespace platform::native

Q_DECLARE_METATYPE(platform::native::DBusToolTip)
