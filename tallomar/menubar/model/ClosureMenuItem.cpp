/*
 * Wraps a title and a handler as a menu row; a missing handler is what marks a separator, and
 * firing one does nothing.
 */
#include "tallomar/menubar/model/ClosureMenuItem.h"

namespace tallomar {

ClosureMenuItem::ClosureMenuItem(QString title, std::function<void()> handler)
    : title_(std::move(title)), handler_(std::move(handler))
{
}

ClosureMenuItem ClosureMenuItem::separator() { return ClosureMenuItem(); }

void ClosureMenuItem::fire() const
{
    if (handler_)
        handler_();
}

} // namespace tallomar
