/*
 * Walks the calling thread's return addresses and asks the dynamic linker which symbol and binary
 * each lies in, building the frames and the list of images together. An address that resolves to
 * nothing still yields a frame.
 */
#include "platform/native/CapturedStack.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace platform::native {

QString demangledName(const char* mangled)
{
    if (!mangled)
        return QString();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence free as the deleter.
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && plain ? plain.get() : mangled);
}

CapturedStack CapturedStack::ofCurrentThread(int skip)
{
    constexpr int maxFrames = 64;
    void* addresses[maxFrames];
    const int count = backtrace(addresses, maxFrames);
    CapturedStack stack;
    QList<quint64> seenImages;
    // Entry 0 is this function itself; with skip 2 the first frame kept is entry 3.
    for (int i = 1 + skip; i < count; ++i) {
        ErrorEvent::Frame frame;
        frame.instructionAddress = reinterpret_cast<quintptr>(addresses[i]);
        Dl_info info{};
        if (dladdr(addresses[i], &info) != 0) {
            if (info.dli_sname)
                frame.function = demangledName(info.dli_sname);
            if (info.dli_fname && *info.dli_fname)
                frame.package = QString::fromLocal8Bit(info.dli_fname);
            const auto base = reinterpret_cast<quintptr>(info.dli_fbase);
            // Images are told apart by load address, so many frames in one library list it once.
            if (frame.package && !seenImages.contains(base)) {
                seenImages.append(base);
                stack.images.append(ErrorEvent::DebugImage{frame.package, base});
            }
        }
        stack.trace.frames.append(std::move(frame));
    }
    return stack;
}

} // namespace platform::native
