/*
 * Gives xcb replies an owner that frees them, and uses it to look up an atom by name in one
 * blocking round trip.
 */
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace platform::native {

struct FreeXcbReply {
    void operator()(void* reply) const { std::free(reply); }
};

// A reply of xcb, which the caller frees.
template <typename T>
using XcbReply = std::unique_ptr<T, FreeXcbReply>;

inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    // The 0 has the server create an atom it does not know, so XCB_NONE means the request failed.
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

} // namespace platform::native
