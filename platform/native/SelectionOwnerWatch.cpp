#include "platform/native/SelectionOwnerWatch.h"

#include "platform/native/XcbReply.h"

#include <cstdlib>
#include <xcb/xfixes.h>

namespace platform::native {

SelectionOwnerWatch::SelectionOwnerWatch(QByteArray selectionPrefix, QByteArray displayName)
    : selectionPrefix_(std::move(selectionPrefix)), x_(std::move(displayName), XConnection::Events::kept)
{
    // Watched from the start, so that a change is announced even before anyone asked.
    openConnection();
}

xcb_connection_t* SelectionOwnerWatch::openConnection()
{
    // Its socket is closed when the connection is opened again.
    if (x_.get() && xcb_connection_has_error(x_.get()))
        notifier_.reset();
    xcb_connection_t* c = x_.connect();
    if (!c) {
        kept_.reset();
        return nullptr;
    }
    if (x_.openings() == watchedOpening_)
        return c;
    watchedOpening_ = x_.openings();
    kept_.reset();
    const QByteArray name = selectionPrefix_ + QByteArray::number(x_.screenNumber());
    selection_ = internAtom(c, name.constData());
    told_ = false;
    if (x_.hasExtension(&xcb_xfixes_id)) {
        // The server speaks XFixes to a client only once it said which version it knows.
        std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 1, 0), nullptr));
        xcb_xfixes_select_selection_input(c, x_.root(), selection_,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        notifier_ = x_.watchEvents([this] { takeEvents(); });
        told_ = true;
    }
    return c;
}

bool SelectionOwnerWatch::owned()
{
    xcb_connection_t* c = openConnection();
    if (!c)
        return false;
    if (kept_)
        return *kept_;
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr));
    const bool owned = owner && owner->owner != XCB_NONE;
    if (told_) {
        kept_ = owned;
        // Events read from the socket along with the reply wait in the queue, where the
        // notifier does not see them.
        QMetaObject::invokeMethod(this, &SelectionOwnerWatch::takeEvents, Qt::QueuedConnection);
    }
    return owned;
}

void SelectionOwnerWatch::takeEvents()
{
    xcb_connection_t* c = x_.get();
    if (!c)
        return;
    const xcb_query_extension_reply_t* xfixes = x_.hasExtension(&xcb_xfixes_id) ? xcb_get_extension_data(c, &xcb_xfixes_id)
                                                                                : nullptr;
    bool ownerChanged = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        if (xfixes && (event->response_type & 0x7f) == xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY)
            ownerChanged |= reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event)->selection == selection_;
        std::free(event);
    }
    if (!ownerChanged)
        return;
    kept_.reset();
    Q_EMIT changed();
}

} // namespace platform::native
