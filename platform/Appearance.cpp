/*
 * Holds the out-of-line destructor of Appearance, whose look subclasses supply.
 */
#include "platform/Appearance.h"

namespace platform {

Appearance::~Appearance() = default;

} // namespace platform
