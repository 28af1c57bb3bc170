/*
 * Gives each store status a fixed English text.
 */
#include "platform/SecretStore.h"

namespace platform {

QString SecretStore::statusName(Status status)
{
    switch (status) {
    case Status::ok: return "ok";
    case Status::notFound: return "not found";
    case Status::locked: return "locked";
    case Status::noCollection: return "no default collection";
    case Status::denied: return "denied";
    case Status::timedOut: return "timed out";
    case Status::failed: return "failed";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so compilers can
    // warn of an unhandled status.
    return "failed";
}

} // namespace platform
