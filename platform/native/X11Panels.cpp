#include "platform/native/X11Panels.h"

#include "platform/native/X11Panel.h"

namespace platform::native {

X11Panels::X11Panels(std::shared_ptr<XConnection> x, const WindowList& windows, const VirtualDesktops& desktops)
    : x_(std::move(x)), windows_(windows), desktops_(desktops)
{
}

std::unique_ptr<Panel> X11Panels::createPanel()
{
    return std::make_unique<X11Panel>(x_, windows_, desktops_);
}

} // namespace platform::native
