#include "platform/native/DisplayLoss.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform::native {
namespace {

std::atomic<DisplayLoss*> armed{nullptr};
std::atomic<QtMessageHandler> previousHandler{nullptr};

} // namespace

DisplayLoss::DisplayLoss(std::function<void()> keepLocal) : keepLocal_(std::move(keepLocal))
{
    DisplayLoss* none = nullptr;
    if (!armed.compare_exchange_strong(none, this)) {
        qWarning("display loss: not handled; losing the display loses what is not saved yet");
        return;
    }
    previousHandler = qInstallMessageHandler(&DisplayLoss::onMessage);
}

DisplayLoss::~DisplayLoss()
{
    DisplayLoss* self = this;
    if (armed.compare_exchange_strong(self, nullptr))
        qInstallMessageHandler(previousHandler);
}

bool DisplayLoss::saysTheDisplayIsGone(const QString& message)
{
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

void DisplayLoss::onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Qt's own line first, as it was to be told.
    previousHandler.load()(type, context, message);
    DisplayLoss* self = armed.load();
    // Another thread's word would race the main thread's state: that exit ends as it always has.
    if (!self || !saysTheDisplayIsGone(message) || std::this_thread::get_id() != self->mainThread_)
        return;
    armed = nullptr;
    self->keepLocal_();
    std::fflush(nullptr);
    std::_Exit(1);
}

} // namespace platform::native
