/*
 * Queries the server's DPMS and screen saver state afresh on each call and reports sleep when
 * either says so; a missing connection, a missing extension or a failed reply counts as awake.
 */
#include "platform/native/X11DisplayPower.h"

#include "platform/native/XConnection.h"
#include "platform/native/XcbReply.h"

#include <xcb/dpms.h>
#include <xcb/screensaver.h>

namespace platform::native {

X11DisplayPower::X11DisplayPower(std::shared_ptr<XConnection> x) : x_(std::move(x)) {}

bool X11DisplayPower::isMainDisplayAsleep() const
{
    xcb_connection_t* c = x_->connect();
    if (!c)
        return false;
    const bool hasDpms = x_->hasExtension(&xcb_dpms_id);
    const bool hasSaver = x_->hasExtension(&xcb_screensaver_id);
    // Both asked before either answer is awaited: one round trip.
    const auto dpmsCookie = hasDpms ? xcb_dpms_info(c) : xcb_dpms_info_cookie_t{};
    const auto saverCookie = hasSaver ? xcb_screensaver_query_info(c, x_->root()) : xcb_screensaver_query_info_cookie_t{};
    XcbReply<xcb_dpms_info_reply_t> dpms(hasDpms ? xcb_dpms_info_reply(c, dpmsCookie, nullptr) : nullptr);
    XcbReply<xcb_screensaver_query_info_reply_t> saver(
        hasSaver ? xcb_screensaver_query_info_reply(c, saverCookie, nullptr) : nullptr);
    // The power level only counts while DPMS is enabled, so state is tested first: state 1 with
    // level 2 (suspend) is asleep, state 0 is awake as far as DPMS goes.
    const bool powerSaving = dpms && dpms->state && dpms->power_level != XCB_DPMS_DPMS_MODE_ON;
    const bool saverOn = saver
        && (saver->state == XCB_SCREENSAVER_STATE_ON || saver->state == XCB_SCREENSAVER_STATE_CYCLE);
    return powerSaving || saverOn;
}

} // namespace platform::native
