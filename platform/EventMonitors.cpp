/*
 * Holds just the out-of-line, defaulted destructor of the abstract class.
 */
#include "platform/EventMonitors.h"

namespace platform {

EventMonitors::~EventMonitors() = default;

} // namespace platform
