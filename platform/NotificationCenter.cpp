/*
 * Holds just the out-of-line, defaulted destructor of the abstract class.
 */
#include "platform/NotificationCenter.h"

namespace platform {

NotificationCenter::~NotificationCenter() = default;

} // namespace platform
