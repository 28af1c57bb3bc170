/*
 * Holds the out-of-line destructor of the class that carries the notices.
 */
#include "platform/PowerEvents.h"

namespace platform {

PowerEvents::~PowerEvents() = default;

} // namespace platform
