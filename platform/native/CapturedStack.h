#pragma once

#include "platform/ErrorEvent.h"

namespace platform::native {

// The calling thread's stack, innermost frame first, and the binary images its frames lie in.
struct CapturedStack {
    ErrorEvent::StackTrace trace;
    QList<ErrorEvent::DebugImage> images;

    // `skip`: frames above the caller to leave out (the capturing code itself is never kept).
    static CapturedStack ofCurrentThread(int skip = 0);
};

QString demangledName(const char* mangled);

} // namespace platform::native
