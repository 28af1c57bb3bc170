#pragma once

#include "tallomar/menubar/OverlayBarRoot.h"

#include <QApplication>
#include <QWidget>
#include <xcb/xcb.h>

// The X window of this process that shows the pill.
inline xcb_window_t pillWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->findChild<tallomar::OverlayBarRoot*>())
            return xcb_window_t(window->winId());
    return XCB_NONE;
}
