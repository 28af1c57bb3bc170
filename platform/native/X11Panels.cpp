/*
 * Makes panels that share one connection and compositor watch; the window list and desktops are
 * held by reference, so they must outlive this object.
 */
#include "platform/native/X11Panels.h"

#include "platform/native/CompositorWatch.h"
#include "platform/native/X11Panel.h"
#include "platform/native/XConnection.h"

namespace platform::native {

// The display name comes from x_, declared before compositor_ and so already set, because x is
// moved from by then; x must not be null.
X11Panels::X11Panels(std::shared_ptr<XConnection> x, const WindowList& windows, const VirtualDesktops& desktops)
    : x_(std::move(x)), compositor_(std::make_shared<CompositorWatch>(x_->displayName())), windows_(windows),
      desktops_(desktops)
{
}

std::unique_ptr<Panel> X11Panels::createPanel()
{
    return std::make_unique<X11Panel>(x_, compositor_, windows_, desktops_);
}

} // namespace platform::native
