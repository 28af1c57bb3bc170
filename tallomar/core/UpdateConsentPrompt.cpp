/*
 * Stores the flag before emitting changed(), so slots that read isDue() see the new value.
 */
#include "tallomar/core/UpdateConsentPrompt.h"

namespace tallomar {

void UpdateConsentPrompt::setDue(bool due)
{
    isDue_ = due;
    Q_EMIT changed();
}

} // namespace tallomar
