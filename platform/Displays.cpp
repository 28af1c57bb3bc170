#include "platform/Displays.h"

namespace platform {

Displays::~Displays() = default;

} // namespace platform
