/*
 * Asks the X server afresh on each call; with no connection, no DPMS extension or no reply, the
 * display counts as awake.
 */
#include "platform/native/DpmsDisplayPower.h"

#include "platform/native/XConnection.h"

#include <cstdlib>
#include <xcb/dpms.h>

namespace platform::native {

DpmsDisplayPower::DpmsDisplayPower(std::shared_ptr<XConnection> x) : x_(std::move(x)) {}

bool DpmsDisplayPower::isMainDisplayAsleep() const
{
    xcb_connection_t* c = x_->connect();
    if (!c || !x_->hasExtension(&xcb_dpms_id))
        return false;
    auto* info = xcb_dpms_info_reply(c, xcb_dpms_info(c), nullptr);
    if (!info)
        return false;
    // The power level counts only while DPMS is enabled.
    const bool asleep = info->state && info->power_level != XCB_DPMS_DPMS_MODE_ON;
    std::free(info);
    return asleep;
}

} // namespace platform::native
