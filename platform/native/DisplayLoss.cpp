#include "platform/native/DisplayLoss.h"

#include <QtGlobal>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform::native {
namespace {

std::atomic<DisplayLoss*> armed{nullptr};

} // namespace

DisplayLoss::DisplayLoss(std::function<void()> keepLocal) : keepLocal_(std::move(keepLocal))
{
    // An exit handler cannot be taken back: one for the process, acting only while armed.
    static const bool registered = ::on_exit(&DisplayLoss::onExit, nullptr) == 0;
    DisplayLoss* none = nullptr;
    if (!registered || !armed.compare_exchange_strong(none, this))
        qWarning("display loss: not handled; losing the display loses what is not saved yet");
}

DisplayLoss::~DisplayLoss()
{
    DisplayLoss* self = this;
    armed.compare_exchange_strong(self, nullptr);
}

void DisplayLoss::onExit(int status, void*)
{
    DisplayLoss* self = armed.load();
    // Another thread's exit would race the main thread's state: it ends as it always has.
    if (!self || std::this_thread::get_id() != self->mainThread_)
        return;
    armed = nullptr;
    self->keepLocal_();
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace platform::native
