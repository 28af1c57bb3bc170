#include "platform/native/DisplayLoss.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::native {
namespace {

std::atomic<DisplayLoss*> armed{nullptr};
std::atomic<QtMessageHandler> previousHandler{nullptr};
std::atomic<QLoggingCategory::CategoryFilter> previousFilter{nullptr};
// What the user's rules say of the default category's warnings, which are kept on regardless.
std::atomic<bool> defaultWarningsShown{true};

bool isDefaultCategory(const char* category) { return !category || std::strcmp(category, "default") == 0; }

} // namespace

DisplayLoss::DisplayLoss(std::function<void()> keepLocal) : keepLocal_(std::move(keepLocal))
{
    DisplayLoss* none = nullptr;
    if (!armed.compare_exchange_strong(none, this)) {
        qWarning("display loss: not handled; losing the display loses what is not saved yet");
        return;
    }
    previousHandler = qInstallMessageHandler(&DisplayLoss::onMessage);
    previousFilter = QLoggingCategory::installFilter(&DisplayLoss::filterCategory);
}

DisplayLoss::~DisplayLoss()
{
    DisplayLoss* self = this;
    if (!armed.compare_exchange_strong(self, nullptr))
        return;
    QLoggingCategory::installFilter(previousFilter);
    qInstallMessageHandler(previousHandler);
}

bool DisplayLoss::saysTheDisplayIsGone(const QString& message)
{
    return message.startsWith(QLatin1String("The X11 connection broke"));
}

// Runs under Qt's logging lock, for every category, whenever the rules change. Installing it runs
// it at once, before the filter it follows is known: each category still holds that one's answer.
void DisplayLoss::filterCategory(QLoggingCategory* category)
{
    if (const QLoggingCategory::CategoryFilter previous = previousFilter.load())
        previous(category);
    // By name: asking for the default category here could make it, under the lock it takes.
    if (!isDefaultCategory(category->categoryName()))
        return;
    defaultWarningsShown = category->isWarningEnabled();
    category->setEnabled(QtWarningMsg, true);
}

void DisplayLoss::onMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool shown = type != QtWarningMsg || !isDefaultCategory(context.category) || defaultWarningsShown;
    // Qt's own line first, as it was to be told.
    if (shown)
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
